// A QR code's data codewords to its payload bytes. Nothing is converted between character sets:
// byte segments come out as they are, digits and alphanumeric characters as ASCII, kanji as
// Shift_JIS and GB2312 hanzi as their two-byte codes. ECI, FNC1 and structured-append headers add
// nothing to the payload.
package qr

import (
	"errors"
	"fmt"
)

// Segment modes, the four bits in front of each segment.
const (
	modeTerminator       = 0x0
	modeNumeric          = 0x1
	modeAlphanumeric     = 0x2
	modeStructuredAppend = 0x3
	modeByte             = 0x4
	modeFNC1First        = 0x5
	modeECI              = 0x7
	modeKanji            = 0x8
	modeFNC1Second       = 0x9
	modeHanzi            = 0xD
)

const alphanumericChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"

// The only hanzi subset with a defined byte form: GB2312.
const hanziGB2312 = 1

var errTruncated = errors.New("QR segment runs past the end of the data")

type bitReader struct {
	data []byte
	at   int // in bits
}

func (r *bitReader) left() int { return len(r.data)*8 - r.at }

func (r *bitReader) read(n int) (int, error) {
	if n > r.left() {
		return 0, errTruncated
	}
	v := 0
	for ; n > 0; n-- {
		v = v<<1 | int(r.data[r.at/8]>>(7-r.at%8)&1)
		r.at++
	}
	return v, nil
}

// The width of a segment's character count, for versions 1-9, 10-26 and 27-40.
var countWidths = map[int][3]int{
	modeNumeric:      {10, 12, 14},
	modeAlphanumeric: {9, 11, 13},
	modeByte:         {8, 16, 16},
	modeKanji:        {8, 10, 12},
	modeHanzi:        {8, 10, 12},
}

func countBits(mode, version int) int {
	sizes := countWidths[mode]
	switch {
	case version <= 9:
		return sizes[0]
	case version <= 26:
		return sizes[1]
	default:
		return sizes[2]
	}
}

// segmentBytes reads the segments of a code of the given version (1 to 40) up to the terminator
// or the end of the data. A segment that does not fit the data, an unknown mode, or a character
// value out of range makes the whole code unreadable.
func segmentBytes(data []byte, version int) ([]byte, error) {
	r := &bitReader{data: data}
	payload := []byte{}
	fnc1 := false
	for r.left() >= 4 {
		mode, _ := r.read(4)
		var err error
		switch mode {
		case modeTerminator:
			return payload, nil
		case modeFNC1First:
			fnc1 = true
		case modeFNC1Second:
			fnc1 = true
			_, err = r.read(8) // the application indicator
		case modeStructuredAppend:
			_, err = r.read(16) // position, total and parity
		case modeECI:
			err = skipECI(r)
		case modeNumeric, modeAlphanumeric, modeByte, modeKanji:
			payload, err = readSegment(r, mode, version, fnc1, payload)
		case modeHanzi:
			subset, e := r.read(4)
			if e != nil {
				return nil, e
			}
			if subset != hanziGB2312 {
				return nil, fmt.Errorf("QR hanzi subset %d", subset)
			}
			payload, err = readSegment(r, mode, version, fnc1, payload)
		default:
			return nil, fmt.Errorf("QR segment mode %#x", mode)
		}
		if err != nil {
			return nil, err
		}
	}
	return payload, nil
}

func readSegment(r *bitReader, mode, version int, fnc1 bool, payload []byte) ([]byte, error) {
	count, err := r.read(countBits(mode, version))
	if err != nil {
		return nil, err
	}
	switch mode {
	case modeNumeric:
		return readNumeric(r, count, payload)
	case modeAlphanumeric:
		return readAlphanumeric(r, count, fnc1, payload)
	case modeByte:
		for ; count > 0; count-- {
			b, err := r.read(8)
			if err != nil {
				return nil, err
			}
			payload = append(payload, byte(b))
		}
		return payload, nil
	default:
		return readDoubleByte(r, mode, count, payload)
	}
}

// Digits three to ten bits, a last two to seven bits and a last one to four.
func readNumeric(r *bitReader, count int, payload []byte) ([]byte, error) {
	for count > 0 {
		digits := min(count, 3)
		v, err := r.read([]int{0, 4, 7, 10}[digits])
		if err != nil {
			return nil, err
		}
		if v >= []int{1, 10, 100, 1000}[digits] {
			return nil, fmt.Errorf("QR numeric value %d for %d digits", v, digits)
		}
		for div := []int{1, 1, 10, 100}[digits]; div > 0; div /= 10 {
			payload = append(payload, byte('0'+v/div%10))
		}
		count -= digits
	}
	return payload, nil
}

// Characters two to eleven bits and a last one to six. Under FNC1, "%" stands for the field
// separator 0x1D and "%%" for a "%".
func readAlphanumeric(r *bitReader, count int, fnc1 bool, payload []byte) ([]byte, error) {
	var text []byte
	for count > 0 {
		pair := count >= 2
		bits, values := 6, 1
		if pair {
			bits, values = 11, 2
		}
		v, err := r.read(bits)
		if err != nil {
			return nil, err
		}
		chars := []int{v}
		if pair {
			chars = []int{v / 45, v % 45}
		}
		for _, c := range chars {
			if c >= len(alphanumericChars) {
				return nil, fmt.Errorf("QR alphanumeric value %d", v)
			}
			text = append(text, alphanumericChars[c])
		}
		count -= values
	}
	if !fnc1 {
		return append(payload, text...), nil
	}
	for i := 0; i < len(text); i++ {
		switch {
		case text[i] != '%':
			payload = append(payload, text[i])
		case i+1 < len(text) && text[i+1] == '%':
			payload = append(payload, '%')
			i++
		default:
			payload = append(payload, 0x1D)
		}
	}
	return payload, nil
}

// Kanji and hanzi: thirteen bits each, the character's two-byte code folded into a range.
func readDoubleByte(r *bitReader, mode, count int, payload []byte) ([]byte, error) {
	for ; count > 0; count-- {
		v, err := r.read(13)
		if err != nil {
			return nil, err
		}
		var code int
		if mode == modeKanji {
			code = (v/0xC0)<<8 | v%0xC0
			if code < 0x1F00 {
				code += 0x8140
			} else {
				code += 0xC140
			}
		} else {
			code = (v/0x60)<<8 | v%0x60
			if code < 0x0A00 {
				code += 0xA1A1
			} else {
				code += 0xA6A1
			}
		}
		payload = append(payload, byte(code>>8), byte(code))
	}
	return payload, nil
}

// An ECI designator: one, two or three bytes, told apart by their leading bits.
func skipECI(r *bitReader) error {
	first, err := r.read(8)
	if err != nil {
		return err
	}
	switch {
	case first&0x80 == 0:
		return nil
	case first&0xC0 == 0x80:
		_, err = r.read(8)
	case first&0xE0 == 0xC0:
		_, err = r.read(16)
	default:
		err = fmt.Errorf("QR ECI designator %#x", first)
	}
	return err
}
