#pragma once
// QR symbols for stored introductions, and their SVG picture.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// A QR symbol's modules, row by row from the top, each row from the left.
struct QrModules {
    int size = 0;
    std::vector<bool> dark;  // size * size entries
    bool is_dark(int column, int row) const { return dark[static_cast<size_t>(row) * size + column]; }
};

// Encodes the whole text: numeric, alphanumeric or byte mode for the whole text, at least level M,
// the smallest version that holds it at M, the level raised to Q or H when it still fits, and the
// mask chosen by the penalty rule. Nothing when the text does not fit a version-40 symbol at M.
std::optional<QrModules> encode_qr(std::string_view text);

// The five-line picture: a light border of four modules, 768 by 768 pixels, one closed 1x1
// square per dark module.
std::string qr_svg(const QrModules& symbol);

}  // namespace tavrin
