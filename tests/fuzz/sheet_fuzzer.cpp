// Any bytes as a sheet picture, read as the import reads a PNG: either a
// font, or one line of refusal that names the file; the same bytes read the
// same twice.  libspng decodes, and the reader's own code (the check that
// the data ends within the image, the rows added up into font pixels, the
// grid) is what the sanitizers watch.
#include "jamofont/pictures/sheet_picture.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

[[noreturn]] void fail(const char* check, std::size_t size)
{
    std::fprintf(stderr, "sheet_fuzzer: %s (%zu bytes)\n", check, size);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> png(reinterpret_cast<const std::byte*>(data), size);
    std::string error, again;
    const auto font = sheet_picture::read_sheet(png, "s.png", error);
    const auto twice = sheet_picture::read_sheet(png, "s.png", again);
    if (font.has_value() != twice.has_value() || error != again) fail("read differently", size);
    if (font) {
        if (!error.empty()) fail("a font and an error", size);
        if (std::memcmp(&font->glyphs, &twice->glyphs, sizeof font->glyphs) != 0 ||
            font->arrangement != twice->arrangement)
            fail("another font", size);
        return 0;
    }
    if (!error.starts_with("s.png: ") || error.size() <= 7) fail("the refusal names no file", size);
    for (const char c : error)
        if (c < ' ' || c > '~') fail("the refusal is not one line of printable ASCII", size);
    return 0;
}
