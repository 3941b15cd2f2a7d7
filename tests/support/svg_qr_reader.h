#pragma once
// Test helper: renders an SVG picture with rsvg-convert and reads every QR code in it with zxing,
// giving back the codes' exact payload bytes.

#include <ZXing/ReadBarcode.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tavrin::testing {

inline std::vector<std::string> read_qr_codes_in_svg(const std::filesystem::path& svg) {
    const std::filesystem::path png_path = svg.string() + ".rendered.png";
    std::string program = "rsvg-convert", out_flag = "-o", out = png_path.string(), in = svg.string();
    char* argv[] = {program.data(), out_flag.data(), out.data(), in.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start rsvg-convert");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("rsvg-convert failed");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, out.c_str())) throw std::runtime_error(image.message);
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) throw std::runtime_error(image.message);
    std::filesystem::remove(png_path);

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    std::vector<std::string> payloads;
    for (const auto& code : ZXing::ReadBarcodes(
             ZXing::ImageView(grey.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                              ZXing::ImageFormat::Lum),
             hints))
        if (code.isValid()) payloads.emplace_back(code.bytes().begin(), code.bytes().end());
    return payloads;
}

}  // namespace tavrin::testing
