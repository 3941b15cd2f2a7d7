#include "onboarding/mjpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace tavrin {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return: we jump back to the
// point set in decompress() with the message kept here.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jump_on_error(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    manager->base.format_message(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void drop_message(j_common_ptr) {}

// libjpeg's own working memory (whole-image buffers of progressive images); a camera's frames
// need a few megabytes.
constexpr long jpeg_working_memory = 64L << 20;

// Only trivially destructible objects live in this frame, so the jump skips no destructor.
bool decompress(jpeg_decompress_struct* cinfo, JumpingErrorManager* errors,
                std::span<const std::uint8_t> jpeg, std::size_t max_pixels, RgbImage* out) {
    if (setjmp(errors->jump) != 0) return false;
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = jpeg_working_memory;
    jpeg_mem_src(cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    // The header alone decides the image's size; only the rows asked for are ever held.
    const std::size_t width = cinfo->output_width;
    const std::size_t rows_wanted = width == 0 ? 0 : (max_pixels + width - 1) / width;
    const std::size_t rows = std::min<std::size_t>(cinfo->output_height, rows_wanted);
    out->width = cinfo->output_width;
    out->height = static_cast<std::uint32_t>(rows);
    const std::size_t row_bytes = width * 3;
    out->rgb.resize(row_bytes * rows);
    while (cinfo->output_scanline < rows) {
        JSAMPROW row = out->rgb.data() + row_bytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    // Finishing checks that every row was read; a cut image is left unfinished.
    if (rows == cinfo->output_height) jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Result<RgbImage> decode_jpeg_to_rgb(std::span<const std::uint8_t> jpeg, std::size_t max_pixels) {
    if (jpeg.empty()) return fail(Error::component("MJPEG decode failed: empty frame"));
    jpeg_decompress_struct cinfo{};
    JumpingErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jump_on_error;
    errors.base.output_message = drop_message;
    RgbImage image;
    const bool ok = decompress(&cinfo, &errors, jpeg, max_pixels, &image);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return fail(Error::component(std::string("MJPEG decode failed: ") + errors.message));
    return image;
}

}  // namespace tavrin
