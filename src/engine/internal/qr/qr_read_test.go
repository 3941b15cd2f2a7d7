package qr

import (
	"bytes"
	"fmt"
	"math/rand"
	"strings"
	"testing"
	"unsafe"

	"github.com/makiuchi-d/gozxing"
	"github.com/makiuchi-d/gozxing/qrcode/decoder"
	"github.com/makiuchi-d/gozxing/qrcode/encoder"
)

const paper = 235

func blank(width, height int) greyPicture {
	p := greyPicture{pixels: make([]byte, width*height), width: width, height: height, stride: width}
	for i := range p.pixels {
		p.pixels[i] = paper
	}
	return p
}

// draw puts the payload's code (level M, byte segments marked ISO-8859-1 so that every byte goes
// in as it is; digits alone become a numeric segment) with its top-left module at (left, top),
// `scale` pixels a module.
func draw(t testing.TB, p greyPicture, payload string, left, top, scale int) {
	t.Helper()
	runes := make([]rune, len(payload))
	for i := 0; i < len(payload); i++ {
		runes[i] = rune(payload[i])
	}
	hints := map[gozxing.EncodeHintType]interface{}{gozxing.EncodeHintType_CHARACTER_SET: "ISO-8859-1"}
	code, err := encoder.Encoder_encode(string(runes), decoder.ErrorCorrectionLevel_M, hints)
	if err != nil {
		t.Fatalf("encoding %q: %v", payload, err)
	}
	m := code.GetMatrix()
	for y := 0; y < m.GetHeight()*scale; y++ {
		for x := 0; x < m.GetWidth()*scale; x++ {
			if m.Get(x/scale, y/scale) == 1 {
				p.pixels[(top+y)*p.stride+left+x] = 0
			}
		}
	}
}

func read(t *testing.T, p greyPicture, trySmaller bool) []string {
	t.Helper()
	payloads, err := readQRCodes(p, trySmaller)
	if err != nil {
		t.Fatalf("reading: %v", err)
	}
	texts := []string{}
	for _, b := range payloads {
		texts = append(texts, string(b))
	}
	return texts
}

func TestPayloadsAreTheirBytes(t *testing.T) {
	var every bytes.Buffer
	for b := 0; b < 256; b++ {
		every.WriteByte(byte(b))
	}
	for _, payload := range []string{
		every.String(),
		`{"name":"Zoë 東京"}`,
		"\xff\xfe",     // a byte-order mark
		"\xc3(\x80",    // not UTF-8
		"0123456789",   // numeric segment
		"HTTP://A.B/C", // alphanumeric segment
	} {
		p := blank(400, 400)
		draw(t, p, payload, 20, 20, 4)
		if got := read(t, p, false); len(got) != 1 || got[0] != payload {
			t.Errorf("%q read as %q", payload, got)
		}
	}
}

func TestCodesComeInReadingOrder(t *testing.T) {
	for _, c := range []struct {
		name   string
		places [][2]int // top-left corners, in the order drawn
		want   []string
	}{
		{"side by side", [][2]int{{260, 20}, {20, 20}}, []string{"left", "right"}},
		{"side by side, the right one higher", [][2]int{{260, 4}, {20, 40}}, []string{"left", "right"}},
		{"one above the other", [][2]int{{20, 260}, {40, 20}}, []string{"left", "right"}},
	} {
		p := blank(500, 500)
		// The code drawn first carries "right", the second "left": the order read is not the order drawn.
		draw(t, p, "right", c.places[0][0], c.places[0][1], 6)
		draw(t, p, "left", c.places[1][0], c.places[1][1], 6)
		if got := read(t, p, false); fmt.Sprint(got) != fmt.Sprint(c.want) {
			t.Errorf("%s: read %q, want %q", c.name, got, c.want)
		}
	}
}

func TestNothingInABlankPicture(t *testing.T) {
	for _, trySmaller := range []bool{false, true} {
		if got := read(t, blank(640, 480), trySmaller); len(got) != 0 {
			t.Errorf("read %q", got)
		}
	}
}

// Rows of a wider buffer: the bytes between the picture's rows are not part of it.
func TestRowsAreStrideApart(t *testing.T) {
	p := blank(300, 300)
	draw(t, p, "strided", 30, 30, 5)
	wide := greyPicture{pixels: make([]byte, 0, 420*300), width: 300, height: 300, stride: 420}
	for y := 0; y < 300; y++ {
		wide.pixels = append(wide.pixels, p.pixels[y*300:(y+1)*300]...)
		wide.pixels = append(wide.pixels, make([]byte, 120)...) // black beyond the row
	}
	if got := read(t, wide, false); len(got) != 1 || got[0] != "strided" {
		t.Errorf("read %q", got)
	}
}

// A code seen from behind (through glass, or in a mirror) reads the same.
func TestMirroredCodeReads(t *testing.T) {
	p := blank(300, 300)
	draw(t, p, "mirrored", 30, 30, 5)
	for y := 0; y < p.height; y++ {
		row := p.pixels[y*p.stride : y*p.stride+p.width]
		for i, j := 0, len(row)-1; i < j; i, j = i+1, j-1 {
			row[i], row[j] = row[j], row[i]
		}
	}
	if got := read(t, p, false); len(got) != 1 || got[0] != "mirrored" {
		t.Errorf("read %q", got)
	}
}

func blurred(p greyPicture, radius int) greyPicture {
	out := blank(p.width, p.height)
	for y := 0; y < p.height; y++ {
		for x := 0; x < p.width; x++ {
			sum, n := 0, 0
			for dy := -radius; dy <= radius; dy++ {
				for dx := -radius; dx <= radius; dx++ {
					if yy, xx := y+dy, x+dx; yy >= 0 && yy < p.height && xx >= 0 && xx < p.width {
						sum += int(p.pixels[yy*p.stride+xx])
						n++
					}
				}
			}
			out.pixels[y*out.stride+x] = byte(sum / n)
		}
	}
	return out
}

func noisy(p greyPicture, sigma float64) {
	random := rand.New(rand.NewSource(1))
	for i, v := range p.pixels {
		p.pixels[i] = byte(max(0, min(255, int(float64(v)+random.NormFloat64()*sigma+0.5))))
	}
}

// A large code out of focus in a noisy picture: the smaller look reads what the picture itself
// does not.
func TestSmallerLookReadsABlurredCode(t *testing.T) {
	p := blank(460, 460)
	draw(t, p, "a large code seen out of focus", 20, 20, 14)
	p = blurred(p, 3)
	noisy(p, 20)
	if got := read(t, p, false); len(got) != 0 {
		t.Fatalf("the picture itself must not be enough here, but it read %q", got)
	}
	if got := read(t, p, true); len(got) != 1 || got[0] != "a large code seen out of focus" {
		t.Errorf("read %q", got)
	}
}

// inkSpread darkens each pixel to the darkest of itself and its neighbours to the left and above:
// every dark module a pixel wider and taller, as ink spreads on paper.
func inkSpread(p greyPicture) greyPicture {
	out := blank(p.width, p.height)
	for y := 0; y < p.height; y++ {
		for x := 0; x < p.width; x++ {
			v := p.pixels[y*p.stride+x]
			if x > 0 {
				v = min(v, p.pixels[y*p.stride+x-1])
			}
			if y > 0 {
				v = min(v, p.pixels[(y-1)*p.stride+x])
			}
			out.pixels[y*out.stride+x] = v
		}
	}
	return out
}

// With three pixels a module, a pixel of spread ink makes the finder patterns look a seventh
// wider than they are, and a large code is taken for a smaller size of symbol.
func TestLargeCodeWithSpreadInkReads(t *testing.T) {
	payload := strings.Repeat("i", 700)
	p := blank(400, 400)
	draw(t, p, payload, 20, 20, 3)
	if got := read(t, inkSpread(p), false); len(got) != 1 || got[0] != payload {
		t.Errorf("read %d codes", len(got))
	}
}

func TestPictureArguments(t *testing.T) {
	buffer := make([]byte, 100)
	at := unsafe.Pointer(&buffer[0])
	largest := make([]byte, largestPictureBytes)
	largestAt := unsafe.Pointer(&largest[0])
	for _, c := range []struct {
		name                  string
		pixels                unsafe.Pointer
		width, height, stride int
		wantBytes             int // 0: an error
	}{
		{"rows packed", at, 10, 10, 10, 100},
		{"the last row only as long as the picture", at, 8, 10, 10, 98},
		{"no pixels", nil, 10, 10, 10, 0},
		{"no width", at, 0, 10, 10, 0},
		{"no height", at, 10, 0, 10, 0},
		{"negative height", at, 10, -1, 10, 0},
		{"stride shorter than a row", at, 10, 10, 9, 0},
		{"8K UHD, the largest picture", largestAt, 7680, 4320, 7680, largestPictureBytes},
		{"a row more than 8K UHD", largestAt, 7680, 4321, 7680, 0},
		{"a column more than 8K UHD", largestAt, 7681, 4320, 7681, 0},
		{"8K UHD rows a byte further apart", largestAt, 7680, 4320, 7681, 0},
		{"a stride whose span would overflow", at, 1, 3, 1 << 62, 0},
		{"a height whose span would overflow", at, 1, 1 << 62, 4, 0},
	} {
		p, err := pictureAt(c.pixels, c.width, c.height, c.stride)
		if c.wantBytes == 0 && err == nil {
			t.Errorf("%s: accepted", c.name)
		}
		if c.wantBytes != 0 && (err != nil || len(p.pixels) != c.wantBytes) {
			t.Errorf("%s: %d bytes, %v; want %d", c.name, len(p.pixels), err, c.wantBytes)
		}
	}
}
