/*
 * Encodes an 8-bit RGBA image as PNG with stb and passes the encoded bytes through a callback into
 * an output_file, which is committed only after the encoding has succeeded.
 */
#include "engine/core/output_file.h"
#include "engine/render/renderer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

bool write_png(const std::filesystem::path& file, const std::uint8_t* rgba, int width, int height,
               std::string& error) {
    if (!rgba || width <= 0 || height <= 0) {
        error = "no image to write";
        return false;
    }
    output_file out;
    if (!out.open(file, error)) return false;
    // The lambda captures nothing, so it converts to the plain function pointer stb takes; the
    // file reaches it through the context argument.
    auto sink = [](void* context, void* data, int size) {
        static_cast<output_file*>(context)->write(data, static_cast<std::size_t>(size));
    };
    // Rows are tightly packed at four bytes a pixel: a width of 100 makes the stride 400.
    if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba, width * 4)) {
        error = "cannot write " + file.string() + ": the image could not be encoded";
        return false; // the output file removes what it wrote
    }
    return out.commit(error);
}

} // namespace engine
