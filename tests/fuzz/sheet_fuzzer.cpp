// Any bytes as a sheet picture, read as the import reads a PNG: either a
// font, or one line of refusal that names the file; the same bytes read the
// same twice.  libspng decodes, and the reader's own code (the check that
// the data ends within the image, the rows added up into font pixels, the
// grid) is what the sanitizers watch.
//
// A mutation would nearly always break a chunk's checksum, and libspng
// would refuse it before the reader saw anything; so the mutator puts each
// chunk's checksum right again, but for one mutation in sixteen, which
// keeps the refusal of a bad checksum in reach.
#include "jamofont/pictures/sheet_picture.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include <zlib.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

// Each whole chunk after the signature given the checksum of its name and data.
void fix_checksums(std::uint8_t* data, std::size_t size)
{
    std::size_t at = 8;
    while (size >= at && size - at >= 12) {
        const std::uint32_t length = std::uint32_t{data[at]} << 24 |
                                     std::uint32_t{data[at + 1]} << 16 |
                                     std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        if (length > size - at - 12) return;
        const uLong crc = crc32(0, data + at + 4, uInt(4 + length));
        for (std::size_t i = 0; i < 4; ++i)
            data[at + 8 + length + i] = std::uint8_t(crc >> (24 - 8 * i));
        at += 12 + std::size_t{length};
    }
}

[[noreturn]] void fail(const char* check, std::size_t size)
{
    std::fprintf(stderr, "sheet_fuzzer: %s (%zu bytes)\n", check, size);
    __builtin_trap();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 16 != 0) fix_checksums(data, size);
    return size;
}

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
