//go:build qrreader

// The QR reader's C interface: a grey picture in, the payload bytes of its codes out. What the
// two functions do is written in tavrin_engine.h (see engine.go).
package main

/*
#include <stdlib.h>
#define TAVRIN_ENGINE_TYPES_ONLY
#include "tavrin_engine.h"
*/
import "C"

import (
	"errors"
	"unsafe"

	"tavrinengine/internal/qr"
)

//export tavrin_qr_read
func tavrin_qr_read(pixels *C.uint8_t, width, height, stride, trySmaller C.int32_t, codes *C.tavrin_qr_codes) *C.char {
	return cError(func() (err error) {
		defer guard(&err)
		if codes == nil {
			return errors.New("QR reader: nowhere to put the codes")
		}
		*codes = C.tavrin_qr_codes{}
		payloads, err := qr.Read(unsafe.Pointer(pixels), int(width), int(height), int(stride), trySmaller != 0)
		if err != nil {
			return err
		}
		toC(payloads, codes)
		return nil
	}())
}

//export tavrin_qr_codes_free
func tavrin_qr_codes_free(codes *C.tavrin_qr_codes) {
	if codes == nil {
		return
	}
	C.free(unsafe.Pointer(codes.bytes))
	C.free(unsafe.Pointer(codes.sizes))
	*codes = C.tavrin_qr_codes{}
}

// toC copies the payloads into C memory, one block for the bytes and one for the sizes.
func toC(payloads [][]byte, codes *C.tavrin_qr_codes) {
	if len(payloads) == 0 {
		return
	}
	total := 0
	for _, p := range payloads {
		total += len(p)
	}
	// One byte more, so that payloads that are all empty still get a block of their own.
	bytes := (*C.uint8_t)(C.malloc(C.size_t(total + 1)))
	sizes := (*C.int32_t)(C.malloc(C.size_t(len(payloads)) * C.size_t(unsafe.Sizeof(C.int32_t(0)))))
	if bytes == nil || sizes == nil {
		C.free(unsafe.Pointer(bytes))
		C.free(unsafe.Pointer(sizes))
		panic("out of memory for the QR payloads")
	}
	byteSlice := unsafe.Slice((*byte)(unsafe.Pointer(bytes)), total+1)
	sizeSlice := unsafe.Slice((*C.int32_t)(sizes), len(payloads))
	at := 0
	for i, p := range payloads {
		at += copy(byteSlice[at:], p)
		sizeSlice[i] = C.int32_t(len(p))
	}
	codes.bytes = bytes
	codes.sizes = sizes
	codes.count = C.int32_t(len(payloads))
}
