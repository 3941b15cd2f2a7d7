/* The hand-written side of the header check's fixture: each function differs from its export in
 * generated.h in one way (or, for the first two, only in what the check leaves out). */
void tavrin_same(const uint8_t* data, int32_t size);     /* const and the names differ only */
char *tavrin_spaced(uint64_t, const char * text);        /* spacing and a missing name only */
char* tavrin_unsigned(uint64_t handle, uint32_t value);  /* int32_t exported */
char* tavrin_depth(uint64_t handle, char* sdp);          /* char** exported */
void tavrin_returns(uint64_t handle);                    /* returns char* exported */
char* tavrin_arity(uint64_t handle, int32_t value);      /* one parameter exported */
void tavrin_hand_only(void);
