package qr

import (
	"errors"
	"fmt"
	"unsafe"
)

// The most bytes a picture may span, from its first pixel to the last one of its last row: an 8K
// UHD frame (7680 × 4320), the largest the program's frame decoder gives. A larger picture is
// refused before any of it is read.
const largestPictureBytes = 7680 * 4320

// Read reads every QR code in the 8-bit grey picture at `pixels`, width × height pixels whose rows
// start `stride` bytes apart, and gives their payloads in reading order. With trySmaller a picture
// that gives nothing is looked at again at a smaller scale. The pixels are only read, and only
// during the call.
func Read(pixels unsafe.Pointer, width, height, stride int, trySmaller bool) ([][]byte, error) {
	picture, err := pictureAt(pixels, width, height, stride)
	if err != nil {
		return nil, err
	}
	return readQRCodes(picture, trySmaller)
}

// pictureSpan checks a picture's size and gives the bytes it spans.
func pictureSpan(width, height, stride int) (int, error) {
	if width <= 0 || height <= 0 || stride < width {
		return 0, errors.New("QR reader: no picture, or a row stride shorter than its width")
	}
	// Each factor is checked first, so that the product cannot overflow.
	if stride > largestPictureBytes || height > largestPictureBytes || stride*(height-1)+width > largestPictureBytes {
		return 0, fmt.Errorf("QR reader: a picture of %d × %d pixels, %d bytes a row, spans more than %d bytes",
			width, height, stride, largestPictureBytes)
	}
	return stride*(height-1) + width, nil
}

// pictureAt views C memory as a picture: the rows up to the last pixel of the last one.
func pictureAt(pixels unsafe.Pointer, width, height, stride int) (greyPicture, error) {
	span, err := pictureSpan(width, height, stride)
	if err != nil {
		return greyPicture{}, err
	}
	if pixels == nil {
		return greyPicture{}, errors.New("QR reader: no picture")
	}
	return greyPicture{
		pixels: unsafe.Slice((*byte)(pixels), span),
		width:  width,
		height: height,
		stride: stride,
	}, nil
}
