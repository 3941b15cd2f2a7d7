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
    // libjpeg's own way out of a failed call: it is C, so no exception may pass through it.
    std::longjmp(manager->jump, 1);  // NOLINT(cert-err52-cpp): see above
}

void drop_message(j_common_ptr) {}

// libjpeg's own working memory (whole-image buffers of progressive images); a camera's frames
// need a few megabytes.
constexpr long jpeg_working_memory = 64L << 20;

// Owns the decompressor; destroying one that was never created is harmless.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JumpingErrorManager errors{};

    Decompressor() {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = jump_on_error;
        errors.base.output_message = drop_message;
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// Only trivially destructible objects live in this frame, so the jump skips no destructor.
bool decompress(Decompressor* d, std::span<const std::uint8_t> jpeg, unsigned reduction, std::size_t max_pixels,
                GreyFrame* out, JpegSize* size) {
    jpeg_decompress_struct* cinfo = &d->cinfo;
    if (setjmp(d->errors.jump) != 0) return false;  // NOLINT(cert-err52-cpp): libjpeg's error exit
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = jpeg_working_memory;
    jpeg_mem_src(cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(cinfo, TRUE);
    *size = JpegSize{cinfo->image_width, cinfo->image_height};
    // Grey output skips the chroma's inverse DCT, its upsampling and the colour conversion.
    cinfo->out_color_space = JCS_GRAYSCALE;
    cinfo->scale_num = 1;
    cinfo->scale_denom = reduction;
    jpeg_start_decompress(cinfo);
    // The header alone decides the image's size; only the rows asked for are ever held.
    const std::size_t row_bytes = cinfo->output_width;
    const std::size_t rows_wanted = row_bytes == 0 ? 0 : (max_pixels + row_bytes - 1) / row_bytes;
    const std::size_t rows = std::min<std::size_t>(cinfo->output_height, rows_wanted);
    out->width = cinfo->output_width;
    out->height = static_cast<std::uint32_t>(rows);
    out->pixels.resize(row_bytes * rows);
    while (cinfo->output_scanline < rows) {
        JSAMPROW row = out->pixels.data() + row_bytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    // Finishing checks that every row was read; a cut image is left unfinished.
    if (rows == cinfo->output_height) jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Result<JpegSize> decode_jpeg_luma(std::span<const std::uint8_t> jpeg, unsigned reduction, std::size_t max_pixels,
                                  GreyFrame& out) {
    if (jpeg.empty()) return fail(Error::component("MJPEG decode failed: empty frame"));
    Decompressor decompressor;
    JpegSize size;
    if (!decompress(&decompressor, jpeg, reduction, max_pixels, &out, &size))
        return fail(Error::component(std::string("MJPEG decode failed: ") + decompressor.errors.message));
    return size;
}

}  // namespace tavrin
