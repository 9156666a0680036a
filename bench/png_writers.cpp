// The sheet's PNG writers measured against each other: stb_image_write's,
// which jamofont had, and libspng's encoder with zlib, at its defaults, with
// the row filters a grey sheet needs (drawing::png_bytes, which jamofont
// keeps), and so at zlib's fastest level.  Each is first checked to write
// the same image, decoded back by libspng.
//
//     cmake --build build/release --target png_writers && build/release/bench/png_writers
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jamofont/pictures/drawing.hpp"
#include "jamofont/files/font_file.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Renders the sample font's sheet, encodes it with four PNG writers and times the encoding alone.
// The sheet is made once for each scale and kept in a static vector, so the writers compress the
// same pixels. A reference to it holds only until a new scale makes the vector grow, which is why
// each run of the benchmark fetches its own. The size of the PNG is reported beside the time.
const drawing::Image& sheet(std::size_t scale)
{
    static std::vector<std::pair<std::size_t, drawing::Image>> made;
    for (const auto& [each, image] : made)
        if (each == scale) return image;
    std::string error;
    const std::optional<font_file::Font> font =
        font_file::load_font(JAMOPAD_SAMPLE, error, nullptr);
    if (!font) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    made.emplace_back(scale, drawing::render_image(drawing::sheet_layout(*font), scale));
    return made.back().second;
}

// A `filters` of 0 or a negative `level` leaves libspng's own default in place. When encoding
// fails the result is empty, which the check in write() then turns down.
std::vector<std::byte> spng_png(const drawing::Image& image, int filters, int level = -1)
{
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    if (filters != 0) spng_set_option(context, SPNG_FILTER_CHOICE, filters);
    if (level >= 0) spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.width);
    header.height = static_cast<std::uint32_t>(image.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    spng_set_ihdr(context, &header);
    std::vector<std::byte> bytes;
    // SPNG_FMT_PNG takes the pixels in the header's own format, here one byte each with no padding
    // between rows, so the buffer must hold width x height bytes. The finalize flag ends the PNG
    // with its closing chunk.
    if (spng_encode_image(context, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t length = 0;
        int error = 0;
        // The buffer now belongs to the caller: it is copied into the vector and then freed, apart
        // from the context.
        void* buffer = spng_get_png_buffer(context, &length, &error);
        if (buffer) {
            bytes.assign(static_cast<std::byte*>(buffer), static_cast<std::byte*>(buffer) + length);
            std::free(buffer);
        }
    }
    spng_ctx_free(context);
    return bytes;
}

// The grey pixels a PNG decodes to.
std::vector<std::uint8_t> decoded(const std::vector<std::byte>& png)
{
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, png.data(), png.size());
    std::size_t size = 0;
    std::vector<std::uint8_t> pixels;
    if (spng_decoded_image_size(context, SPNG_FMT_G8, &size) == 0) {
        pixels.resize(size);
        // A failed decode leaves no half-filled image to compare.
        if (spng_decode_image(context, pixels.data(), size, SPNG_FMT_G8, 0) != 0) pixels.clear();
    }
    spng_ctx_free(context);
    return pixels;
}

using Writer = std::vector<std::byte> (*)(const drawing::Image&);
std::vector<std::byte> stb_writer(const drawing::Image& image)
{
    std::vector<std::byte> bytes;
    // It captures nothing, so that it converts to the C function pointer stb wants; the vector
    // reaches it through the context pointer.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::byte>*>(context);
        out->insert(out->end(), static_cast<std::byte*>(data), static_cast<std::byte*>(data) + size);
    };
    // One component a pixel, and a stride equal to the width, since the rows are packed.
    stbi_write_png_to_func(append, &bytes, int(image.width), int(image.height), 1,
                           image.pixels.data(), int(image.width));
    return bytes;
}
std::vector<std::byte> jamofont_writer(const drawing::Image& image)
{
    return drawing::png_bytes(image);
}
std::vector<std::byte> spng_default(const drawing::Image& image) { return spng_png(image, 0); }
std::vector<std::byte> spng_none_up_fast(const drawing::Image& image)
{
    return spng_png(image, SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_UP, 1);
}

// The check encodes once before the loop, so decoding is not timed. Within the loop each pass also
// pays for allocating its result and releasing the one before.
void write(benchmark::State& state, Writer writer)
{
    const drawing::Image& image = sheet(static_cast<std::size_t>(state.range(0)));
    std::vector<std::byte> png = writer(image);
    if (decoded(png) != image.pixels) {
        state.SkipWithError("writes another image");
        return;
    }
    for (auto _ : state) {
        png = writer(image);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}

}  // namespace

// The arguments are the scales passed to sheet(): a small image and one with 64 times its pixels,
// as each side grows eightfold.
BENCHMARK_CAPTURE(write, stb_image_write, stb_writer)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, libspng, spng_default)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, libspng_none_up_jamofont, jamofont_writer)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, libspng_none_up_level_1, spng_none_up_fast)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
