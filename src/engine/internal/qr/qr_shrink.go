package qr

// How much smaller the second look at a picture is, per side.
const smallerScale = 3

// The smallest side worth reading at all; below it a picture is not shrunk.
const smallestSide = 32

// shrunk gives the picture at 1/factor of its size, each pixel the mean of a factor × factor block
// (the rest of the rows and columns that do not fill a block are left out). False when the result
// would be too small to hold a code.
func shrunk(picture greyPicture, factor int) (greyPicture, bool) {
	width, height := picture.width/factor, picture.height/factor
	if width < smallestSide || height < smallestSide {
		return greyPicture{}, false
	}
	out := greyPicture{pixels: make([]byte, width*height), width: width, height: height, stride: width}
	sums := make([]int, width)
	area := factor * factor
	for y := 0; y < height; y++ {
		clear(sums)
		for dy := 0; dy < factor; dy++ {
			start := (y*factor + dy) * picture.stride
			row := picture.pixels[start : start+width*factor]
			at := 0
			for x := range sums {
				s := 0
				for _, p := range row[at : at+factor] {
					s += int(p)
				}
				sums[x] += s
				at += factor
			}
		}
		line := out.pixels[y*width : (y+1)*width]
		for x, s := range sums {
			line[x] = byte((s + area/2) / area)
		}
	}
	return out, true
}
