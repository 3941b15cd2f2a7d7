/* The QR reader that the engine archive carries when it is built with the Go build tag qrreader:
 * the program's QR detector where no C++ reader is built. */
#ifndef TAVRIN_QR_READER_H
#define TAVRIN_QR_READER_H

#include <stdint.h>

/* The payloads of the codes read in one picture, in reading order: `count` payloads whose bytes
 * lie one after another in `bytes`, the i-th one `sizes[i]` bytes long. Both arrays belong to the
 * engine; tavrin_qr_codes_free releases them. */
typedef struct {
    uint8_t* bytes;
    int32_t* sizes;
    int32_t count;
} tavrin_qr_codes;

#endif
