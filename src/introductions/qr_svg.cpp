/*
 * Turns text into a QR symbol with the qrcodegen library and draws it as SVG. encode_qr copies the
 * library's modules into a QrModules, row by row, and qr_svg reads them back through is_dark, so
 * both must keep the same order.
 */
#include "introductions/qr_svg.h"

#include <qrcodegen.hpp>

#include <cstdint>

namespace tavrin {
namespace {

// The light margin on each side, in modules, that the QR standard asks for so that scanners can
// find the symbol.
constexpr int kBorder = 4;

// The mode choice of makeSegments, which reads a C string: a text holding a NUL byte is neither
// numeric nor alphanumeric, so it goes into byte mode whole.
std::vector<qrcodegen::QrSegment> segments_for(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end()))};
    // A string_view need not end in NUL, so the C string is taken from a copy, which lives until
    // the call returns.
    return qrcodegen::QrSegment::makeSegments(std::string(text).c_str());
}

}  // namespace

std::optional<QrModules> encode_qr(std::string_view text) {
    try {
        auto code = qrcodegen::QrCode::encodeSegments(segments_for(text), qrcodegen::QrCode::Ecc::MEDIUM,
                                                      qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION,
                                                      -1, true);
        QrModules symbol;
        symbol.size = code.getSize();
        symbol.dark.reserve(static_cast<size_t>(symbol.size) * symbol.size);
        // getModule takes the column first; swapping the two would mirror the symbol.
        for (int row = 0; row < symbol.size; ++row)
            for (int column = 0; column < symbol.size; ++column) symbol.dark.push_back(code.getModule(column, row));
        return symbol;
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

std::string qr_svg(const QrModules& symbol) {
    // The border counts on both sides: a symbol of 21 modules gives a view box of 29 by 29.
    const std::string n = std::to_string(symbol.size + 2 * kBorder);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + n + " " + n +
           "\" width=\"768\" height=\"768\" shape-rendering=\"crispEdges\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<path d=\"";
    for (int row = 0; row < symbol.size; ++row)
        for (int column = 0; column < symbol.size; ++column)
            if (symbol.is_dark(column, row))
                svg += "M" + std::to_string(column + kBorder) + "," + std::to_string(row + kBorder) + "h1v1h-1z";
    svg += "\" fill=\"black\"/>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace tavrin
