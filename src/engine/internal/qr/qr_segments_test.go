package qr

import (
	"bytes"
	"testing"
)

// bits builds a data stream from (value, width) pairs, padded with zero bits to whole bytes.
func bits(fields ...int) []byte {
	var out []byte
	n := 0
	for i := 0; i < len(fields); i += 2 {
		value, width := fields[i], fields[i+1]
		for b := width - 1; b >= 0; b-- {
			if n%8 == 0 {
				out = append(out, 0)
			}
			out[n/8] |= byte(value>>b&1) << (7 - n%8)
			n++
		}
	}
	return out
}

// bytesField is a byte segment's bits for a version from 1 to 9: mode, count, the bytes.
func bytesField(data string) []int {
	fields := []int{modeByte, 4, len(data), 8}
	for _, b := range []byte(data) {
		fields = append(fields, int(b), 8)
	}
	return fields
}

func join(parts ...[]int) []int {
	var all []int
	for _, p := range parts {
		all = append(all, p...)
	}
	return all
}

func TestSegmentsGiveTheirBytes(t *testing.T) {
	for _, c := range []struct {
		name    string
		version int
		data    []byte
		want    string
	}{
		{"byte segment, every high byte kept", 1, bits(bytesField("\x00\x80\xff\xc3(")...), "\x00\x80\xff\xc3("},
		{"numeric: groups of three keep their leading zeros", 1,
			bits(modeNumeric, 4, 6, 10, 12, 10, 345, 10), "012345"},
		{"numeric: a last group of one", 1, bits(modeNumeric, 4, 4, 10, 999, 10, 7, 4, 0, 4), "9997"},
		{"numeric: a last group of two", 1, bits(modeNumeric, 4, 5, 10, 100, 10, 5, 7), "10005"},
		{"alphanumeric pairs and a last single", 1,
			bits(modeAlphanumeric, 4, 3, 9, 10*45+36, 11, 44, 6), "A :"},
		{"mixed segments run together", 1,
			bits(join([]int{modeNumeric, 4, 2, 10, 42, 7}, bytesField("é"), []int{modeAlphanumeric, 4, 1, 9, 35, 6})...),
			"42éZ"},
		{"count widths from version 10 on", 10,
			bits(modeByte, 4, 2, 16, 'o', 8, 'k', 8, modeNumeric, 4, 1, 12, 3, 4), "ok3"},
		{"count widths from version 27 on", 27,
			bits(modeAlphanumeric, 4, 1, 13, 17, 6, modeNumeric, 4, 1, 14, 8, 4), "H8"},
		{"kanji as Shift_JIS", 1, bits(modeKanji, 4, 2, 8, 0xD9F, 13, 0x1AAA, 13), "\x93\x5f\xe4\xaa"},
		{"GB2312 hanzi", 1, bits(modeHanzi, 4, hanziGB2312, 4, 1, 8, 0x3C0, 13), "\xb0\xa1"},
		{"ECI designators of one and two bytes add nothing", 1,
			bits(join([]int{modeECI, 4, 26, 8}, bytesField("a"), []int{modeECI, 4, 0x80 | 0x03, 8, 0xE8, 8}, bytesField("b"))...),
			"ab"},
		{"structured-append header adds nothing", 1,
			bits(join([]int{modeStructuredAppend, 4, 0x12, 8, 0xAB, 8}, bytesField("x"))...), "x"},
		{"under FNC1 a % is the separator and %% a %", 1,
			bits(modeFNC1First, 4, modeAlphanumeric, 4, 4, 9, 38*45+1, 11, 38*45+38, 11), "\x1d1%"},
		{"FNC1 second position skips its application indicator", 1,
			bits(modeFNC1Second, 4, 37, 8, modeAlphanumeric, 4, 1, 9, 38, 6), "\x1d"},
		{"padding after the terminator is ignored", 1,
			append(bits(join(bytesField("p"), []int{modeTerminator, 4})...), 0xEC, 0x11), "p"},
		{"a stream full to the end needs no terminator", 1, bits(modeNumeric, 4, 2, 10, 42, 7), "42"},
		{"an empty code", 1, bits(modeTerminator, 4), ""},
	} {
		got, err := segmentBytes(c.data, c.version)
		if err != nil || !bytes.Equal(got, []byte(c.want)) {
			t.Errorf("%s: got %q, %v; want %q", c.name, got, err, c.want)
		}
	}
}

func TestBrokenSegmentsMakeTheCodeUnreadable(t *testing.T) {
	for _, c := range []struct {
		name string
		data []byte
	}{
		{"byte count past the end", bits(modeByte, 4, 3, 8, 'a', 8, 'b', 8)},
		{"count cut short", bits(modeNumeric, 4, 1, 3)[:1]},
		{"unknown mode", bits(0x6, 4, 0, 4)},
		{"three digits over 999", bits(modeNumeric, 4, 3, 10, 1000, 10)},
		{"two digits over 99", bits(modeNumeric, 4, 2, 10, 100, 7)},
		{"one digit over 9", bits(modeNumeric, 4, 1, 10, 10, 4)},
		{"alphanumeric pair out of range", bits(modeAlphanumeric, 4, 2, 9, 45*45, 11)},
		{"alphanumeric single out of range", bits(modeAlphanumeric, 4, 1, 9, 45, 6)},
		{"hanzi subset other than GB2312", bits(modeHanzi, 4, 2, 4, 1, 8, 0x3C0, 13)},
		{"ECI designator of four bytes", bits(modeECI, 4, 0xE0, 8, 0, 24)},
		{"ECI cut short", bits(modeECI, 4, 0x80, 8)},
	} {
		if got, err := segmentBytes(c.data, 1); err == nil {
			t.Errorf("%s: read as %q instead of an error", c.name, got)
		}
	}
}
