package qr

import (
	"testing"
)

// The most bytes one QR code can carry: 7089 digits in a numeric segment of a version 40 symbol at
// level L, one byte each.
const largestQRPayload = 7089

// A grey picture of any size: `pixels` holds its rows `stride` bytes apart, as many whole rows of
// `width` as fit. The reader either refuses it or gives payloads no code could exceed; it never
// panics.
func FuzzReadQRCodes(f *testing.F) {
	type seed struct {
		width, height, stride int
		codes                 []string
		trySmaller            bool
	}
	for _, s := range []seed{
		{64, 64, 64, []string{"HTTP://A.B/C"}, false},
		{64, 64, 80, []string{"0123456789"}, false},
		{120, 60, 120, []string{"left", "right"}, false},
		{100, 100, 100, []string{"\xff\xfe\xc3(\x80"}, true},
		{96, 96, 96, nil, true},
		{16, 16, 16, nil, false},
	} {
		p := blank(s.stride, s.height)
		for i, code := range s.codes {
			draw(f, p, code, 4+i*s.width/2, 4, 2)
		}
		f.Add(p.pixels[:s.stride*(s.height-1)+s.width], s.width, s.stride, s.trySmaller)
	}
	f.Fuzz(func(t *testing.T, pixels []byte, width, stride int, trySmaller bool) {
		height := 0
		if width > 0 && stride >= width && len(pixels) >= width {
			height = (len(pixels)-width)/stride + 1
		}
		span, err := pictureSpan(width, height, stride)
		if err != nil {
			return
		}
		payloads, err := readQRCodes(greyPicture{pixels: pixels[:span], width: width, height: height, stride: stride},
			trySmaller)
		if err != nil && payloads != nil {
			t.Fatalf("payloads %q with the error %v", payloads, err)
		}
		for _, payload := range payloads {
			if len(payload) > largestQRPayload {
				t.Fatalf("a payload of %d bytes", len(payload))
			}
		}
	})
}

// The data codewords of a code of any version: read or refused, never a panic, and never more
// payload than the data's bits can hold (a numeric digit takes at least 10/3 bits, a kanji or hanzi
// character 13 bits for two bytes).
func FuzzSegmentBytes(f *testing.F) {
	for _, data := range [][]byte{
		bits(bytesField("\x00\x80\xff\xc3(")...),
		bits(modeNumeric, 4, 6, 10, 12, 10, 345, 10),
		bits(modeNumeric, 4, 4, 10, 999, 10, 7, 4, 0, 4),
		bits(modeAlphanumeric, 4, 3, 9, 10*45+36, 11, 44, 6),
		bits(modeFNC1First, 4, modeAlphanumeric, 4, 3, 9, 37*45+37, 11, 37, 6),
		bits(modeECI, 4, 26, 8, modeByte, 4, 1, 8, 0xE9, 8),
		bits(modeStructuredAppend, 4, 0x1234, 16, modeKanji, 4, 1, 8, 0x1AAA, 13),
		bits(modeHanzi, 4, hanziGB2312, 4, 1, 8, 0x0001, 13, modeTerminator, 4),
	} {
		f.Add(data, uint8(1))
		f.Add(data, uint8(10))
	}
	f.Fuzz(func(t *testing.T, data []byte, version uint8) {
		payload, err := segmentBytes(data, int(version)%40+1)
		if err != nil {
			return
		}
		if len(payload)*10 > len(data)*8*3+20 {
			t.Fatalf("%d bytes of data gave %d bytes of payload", len(data), len(payload))
		}
	})
}
