// A sampled QR code's data codewords, error-corrected with gozxing's decoder parts.
package qr

import (
	"errors"

	"github.com/makiuchi-d/gozxing"
	"github.com/makiuchi-d/gozxing/common/reedsolomon"
	"github.com/makiuchi-d/gozxing/qrcode/decoder"
)

var qrCorrector = reedsolomon.NewReedSolomonDecoder(reedsolomon.GenericGF_QR_CODE_FIELD_256)

// correctedData gives a sampled code's data codewords after error correction, and its version. A
// code that does not read as it is is read once more as its mirror image.
func correctedData(bits *gozxing.BitMatrix) ([]byte, int, error) {
	parser, err := decoder.NewBitMatrixParser(bits)
	if err != nil {
		return nil, 0, err
	}
	data, version, err := dataCodewords(parser)
	if err == nil {
		return data, version, nil
	}
	parser.Remask()
	parser.SetMirror(true)
	if _, e := parser.ReadVersion(); e != nil {
		return nil, 0, err
	}
	if _, e := parser.ReadFormatInformation(); e != nil {
		return nil, 0, err
	}
	parser.Mirror()
	if data, version, e := dataCodewords(parser); e == nil {
		return data, version, nil
	}
	return nil, 0, err
}

func dataCodewords(parser *decoder.BitMatrixParser) ([]byte, int, error) {
	version, err := parser.ReadVersion()
	if err != nil {
		return nil, 0, err
	}
	format, err := parser.ReadFormatInformation()
	if err != nil {
		return nil, 0, err
	}
	codewords, err := parser.ReadCodewords()
	if err != nil {
		return nil, 0, err
	}
	blocks, err := decoder.DataBlock_GetDataBlocks(codewords, version, format.GetErrorCorrectionLevel())
	if err != nil {
		return nil, 0, err
	}
	var data []byte
	for _, block := range blocks {
		words := block.GetCodewords()
		ints := make([]int, len(words))
		for i, w := range words {
			ints[i] = int(w)
		}
		if err := qrCorrector.Decode(ints, len(words)-block.GetNumDataCodewords()); err != nil {
			return nil, 0, errors.New("too many errors to correct")
		}
		for _, v := range ints[:block.GetNumDataCodewords()] {
			data = append(data, byte(v))
		}
	}
	return data, version.GetVersionNumber(), nil
}
