// Finding and reading the QR codes of a grey picture with gozxing's binarizer, finders and grid
// sampler; the codewords come from qr_codewords.go, the payload bytes from qr_segments.go.
package qr

import (
	"errors"

	"github.com/makiuchi-d/gozxing"
	"github.com/makiuchi-d/gozxing/common"
	multidetector "github.com/makiuchi-d/gozxing/multi/qrcode/detector"
	"github.com/makiuchi-d/gozxing/qrcode/detector"
)

// An 8-bit grey picture whose rows start `stride` bytes apart.
type greyPicture struct {
	pixels                []byte
	width, height, stride int
}

// Modules per side of the smallest and the largest symbol.
const (
	smallestSymbol = 21
	largestSymbol  = 177
)

// Search every row for finder patterns, not every few: a camera frame's code may be small.
var findHints = map[gozxing.DecodeHintType]interface{}{gozxing.DecodeHintType_TRY_HARDER: true}

// A code read, with where it lies in the picture (for the order of several): the rows its finder
// and alignment patterns span, and their mean column.
type readCode struct {
	payload              []byte
	top, bottom, centreX float64
}

// readQRCodes gives the payload of every code that reads, in reading order: rows of codes from
// the top, each row from the left. With trySmaller, a picture in which nothing reads is looked at
// again at a third of its size, where a large code's blur and noise average out.
func readQRCodes(picture greyPicture, trySmaller bool) ([][]byte, error) {
	codes, err := readAt(picture, 1)
	if err != nil {
		return nil, err
	}
	if len(codes) == 0 && trySmaller {
		if smaller, ok := shrunk(picture, smallerScale); ok {
			if codes, err = readAt(smaller, smallerScale); err != nil {
				return nil, err
			}
		}
	}
	orderForReading(codes)
	payloads := make([][]byte, len(codes))
	for i, c := range codes {
		payloads[i] = c.payload
	}
	return payloads, nil
}

// readAt reads the codes of one picture; `scale` maps its coordinates back to the frame's.
func readAt(picture greyPicture, scale int) ([]readCode, error) {
	source, err := gozxing.NewPlanarYUVLuminanceSource(picture.pixels, picture.stride, picture.height,
		0, 0, picture.width, picture.height, false)
	if err != nil {
		return nil, err
	}
	matrix, err := gozxing.NewHybridBinarizer(source).GetBlackMatrix()
	if err != nil {
		return nil, err
	}
	// The multi-code finder first; when nothing it found reads, the single-code finder, which
	// picks its three patterns its own way, has a try too.
	found, _ := multidetector.NewMultiDetector(matrix).DetectMulti(findHints)
	codes := decodeAll(matrix, found, scale)
	if len(codes) == 0 {
		if one, err := detector.NewDetector(matrix).Detect(findHints); err == nil {
			codes = decodeAll(matrix, []*common.DetectorResult{one}, scale)
		}
	}
	return codes, nil
}

func decodeAll(matrix *gozxing.BitMatrix, found []*common.DetectorResult, scale int) []readCode {
	var codes []readCode
	for _, f := range found {
		payload, err := decodeGrid(f.GetBits())
		if err != nil {
			payload, err = decodeOtherSizes(matrix, f)
		}
		if err == nil {
			codes = append(codes, placed(payload, f.GetPoints(), float64(scale)))
		}
	}
	return codes
}

func decodeGrid(bits *gozxing.BitMatrix) ([]byte, error) {
	data, version, err := correctedData(bits)
	if err != nil {
		return nil, err
	}
	return segmentBytes(data, version)
}

// decodeOtherSizes samples a code found but not read again as the next smaller and larger sizes
// of symbol. The finder guesses the size from its patterns' width, which blur or the scaling of a
// picture easily widen or narrow by a few per cent: enough to miss a large code by a size or two.
func decodeOtherSizes(matrix *gozxing.BitMatrix, found *common.DetectorResult) ([]byte, error) {
	points := found.GetPoints()
	if len(points) < 3 {
		return nil, errors.New("no finder patterns")
	}
	bottomLeft, topLeft, topRight := points[0], points[1], points[2]
	var alignment *detector.AlignmentPattern
	if len(points) > 3 {
		alignment, _ = points[3].(*detector.AlignmentPattern)
	}
	guess := found.GetBits().GetWidth()
	for _, step := range []int{-4, 4, -8, 8} {
		side := guess + step
		if side < smallestSymbol || side > largestSymbol {
			continue
		}
		transform := detector.Detector_createTransform(topLeft, topRight, bottomLeft, alignment, side)
		bits, e := detector.Detector_sampleGrid(matrix, transform, side)
		if e != nil {
			continue
		}
		if payload, e := decodeGrid(bits); e == nil {
			return payload, nil
		}
	}
	return nil, errors.New("no other size of symbol reads")
}

func placed(payload []byte, points []gozxing.ResultPoint, scale float64) readCode {
	c := readCode{payload: payload}
	if len(points) == 0 {
		return c
	}
	c.top, c.bottom = points[0].GetY(), points[0].GetY()
	for _, p := range points {
		c.top, c.bottom = min(c.top, p.GetY()), max(c.bottom, p.GetY())
		c.centreX += p.GetX()
	}
	c.top, c.bottom, c.centreX = c.top*scale, c.bottom*scale, c.centreX/float64(len(points))*scale
	return c
}

// orderForReading sorts codes as text is read: of two codes side by side (their spans of rows
// overlap) the left one first, otherwise the upper one. A few codes at most: an insertion sort.
func orderForReading(codes []readCode) {
	before := func(a, b readCode) bool {
		if a.top <= b.bottom && b.top <= a.bottom {
			return a.centreX < b.centreX
		}
		return a.top < b.top
	}
	for i := 1; i < len(codes); i++ {
		for j := i; j > 0 && before(codes[j], codes[j-1]); j-- {
			codes[j], codes[j-1] = codes[j-1], codes[j]
		}
	}
}
