/*
 * The converter runs as a child process and leaves a PNG beside the SVG, which libpng then decodes
 * into a grey buffer, row after row. The order is fixed, because the PNG can be trusted to be
 * complete only once the child has exited with status 0. A failed start, conversion or decoding
 * throws, so a caller never gets a half-filled picture.
 */
#pragma once
// Test helper: renders an SVG picture with rsvg-convert into grey levels, one byte a pixel.

#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tavrin::testing {

struct GreyPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// `side`: render at side × side pixels; std::nullopt keeps the picture's own size.
inline GreyPicture render_svg_grey(const std::filesystem::path& svg, std::optional<std::uint32_t> side = std::nullopt) {
    const std::filesystem::path png_path = svg.string() + ".rendered.png";
    std::vector<std::string> args{"rsvg-convert"};
    if (side) args.insert(args.end(), {"-w", std::to_string(*side), "-h", std::to_string(*side)});
    args.insert(args.end(), {"-o", png_path.string(), svg.string()});
    // These pointers lead into the strings of args, so args must not change before the spawn; the
    // closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start rsvg-convert");
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("rsvg-convert failed");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) throw std::runtime_error(image.message);
    // Must precede the buffer's allocation, since PNG_IMAGE_SIZE depends on the format: 20 × 10
    // grey pixels take 200 bytes.
    image.format = PNG_FORMAT_GRAY;
    GreyPicture picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::filesystem::remove(png_path);
    return picture;
}

}  // namespace tavrin::testing
