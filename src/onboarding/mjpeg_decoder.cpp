#include "onboarding/mjpeg_decoder.h"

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
bool decompress(Decompressor* d, std::span<const std::uint8_t> jpeg, unsigned reduction, GreyFrame* out,
                JpegSize* size) {
    jpeg_decompress_struct* cinfo = &d->cinfo;
    if (setjmp(d->errors.jump) != 0) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(cinfo, TRUE);
    *size = JpegSize{cinfo->image_width, cinfo->image_height};
    // Grey output skips the chroma's inverse DCT, its upsampling and the colour conversion.
    cinfo->out_color_space = JCS_GRAYSCALE;
    cinfo->scale_num = 1;
    cinfo->scale_denom = reduction;
    jpeg_start_decompress(cinfo);
    out->width = cinfo->output_width;
    out->height = cinfo->output_height;
    const std::size_t row_bytes = cinfo->output_width;
    out->pixels.resize(row_bytes * cinfo->output_height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->pixels.data() + row_bytes * cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Result<JpegSize> decode_jpeg_luma(std::span<const std::uint8_t> jpeg, unsigned reduction, GreyFrame& out) {
    if (jpeg.empty()) return fail(Error::component("MJPEG decode failed: empty frame"));
    Decompressor decompressor;
    JpegSize size;
    if (!decompress(&decompressor, jpeg, reduction, &out, &size))
        return fail(Error::component(std::string("MJPEG decode failed: ") + decompressor.errors.message));
    return size;
}

}  // namespace tavrin
