/* The generated side of the header check's fixture, as cgo writes it (see tavrin_engine.h). */
extern void tavrin_same(uint8_t* p, int32_t n);
extern char* tavrin_spaced(uint64_t h, char* t);
extern char* tavrin_unsigned(uint64_t h, int32_t value);
extern char* tavrin_depth(uint64_t h, char** sdp);
extern char* tavrin_returns(uint64_t h);
extern char* tavrin_arity(uint64_t h);
extern void tavrin_exported_only(void);
