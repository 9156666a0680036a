/*
 * Turns a PNG picture of a glyph sheet back into a font's bitmaps. The expected cell positions
 * come from the drawing code's own layout, computed once per arrangement, and the width and height
 * in the image header pick the arrangement and scale before any decoding. stb_image then decodes
 * the whole picture, which is averaged down to one brightness value per font pixel. Those averages
 * serve each later test: blank gaps, grey leading cells, and the ink bits copied into the font.
 * The first failed check ends the read with a message and no font.
 */
#include "jamofont/sheet_picture.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "jamofont/composition.hpp"
#include "jamofont/drawing.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

namespace sheet_picture {
namespace {

using composition::glyph_height;
using composition::glyph_width;
using font_file::Arrangement;

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Where `sheet` draws a cell, in font pixels.
struct CellSpot {
    std::size_t left, top;
    std::size_t set;   // 0-15, initial sets first
    std::size_t cell;  // the jamo, or `leading`
};
// The largest size_t, so it can't collide with a jamo's index. It must be tested for before `cell`
// is used as an index.
constexpr std::size_t leading = static_cast<std::size_t>(-1);

// A sheet at scale 1: its size, its cells and which of its pixels they cover.
struct Geometry {
    std::size_t width, height;
    std::vector<CellSpot> cells;
    std::vector<bool> in_cell;  // row by row
};

// Placed as drawing::render_image places a sheet_layout's rows.
Geometry geometry_of(Arrangement arrangement)
{
    // Only the arrangement is set; the glyphs stay blank, as just the layout's rows, gaps and
    // margin are wanted here.
    font_file::Font empty{};
    empty.arrangement = arrangement;
    const drawing::Layout layout = drawing::sheet_layout(empty);
    const std::size_t step = glyph_width + layout.cell_gap;
    std::size_t width = glyph_width, height = 0;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        const std::size_t cells = layout.rows[r].size();
        // The last cell has no gap after it: three cells of width 16 with a gap of 2 take 3 * 18 -
        // 2 = 52. An empty row is skipped because 0 minus the gap would wrap round to a huge
        // width.
        if (cells > 0) width = std::max(width, cells * step - layout.cell_gap);
        height += layout.gap_before_row[r] + glyph_height;
    }
    Geometry geometry{width + 2 * layout.margin,
                      std::max(height, glyph_height) + 2 * layout.margin, {}, {}};
    geometry.in_cell.assign(geometry.width * geometry.height, false);
    std::size_t top = layout.margin;
    for (std::size_t r = 0; r < layout.rows.size(); ++r) {
        top += layout.gap_before_row[r];
        // In a filled sheet column 0 holds the leading cell, so column 1 is jamo 0; in a compact
        // one column 0 is already jamo 0.
        const std::size_t first_jamo = arrangement == Arrangement::filled ? 1 : 0;
        for (std::size_t i = 0; i < layout.rows[r].size(); ++i) {
            const std::size_t left = layout.margin + i * step;
            geometry.cells.push_back(
                {left, top, r, layout.rows[r][i].shaded ? leading : i - first_jamo});
            for (std::size_t y = 0; y < glyph_height; ++y)
                std::fill_n(geometry.in_cell.begin() +
                                static_cast<std::ptrdiff_t>((top + y) * geometry.width + left),
                            glyph_width, true);
        }
        top += glyph_height;
    }
    return geometry;
}

const Geometry& geometry_of_sheet(Arrangement arrangement)
{
    // Both are built on the first call, whichever is asked for, and live until the program ends,
    // so callers may keep pointers to them.
    static const Geometry compact = geometry_of(Arrangement::compact);
    static const Geometry filled = geometry_of(Arrangement::filled);
    return arrangement == Arrangement::compact ? compact : filled;
}

std::string size_text(std::size_t width, std::size_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Luminance in thousandths, weighted by opacity over white paper: an image
// pixel is 255 times 1000 times its luminance, 0-255.
constexpr std::uint64_t ink_below = 128 * 1000 * 255;  // the mean, below which a pixel is ink
constexpr std::uint64_t shade_below = 240 * 1000 * 255;  // a leading cell's mean, below paper's

// Opaque white gives 255 * 1000 * 255 = 65,025,000 and opaque black 0. Black at alpha 128 gives
// 255,000 * 127 = 32,385,000, just under `ink_below` (32,640,000), so it is ink; at alpha 127 it
// lands exactly on the limit and is paper.
std::uint64_t weighted_luminance(const unsigned char* pixel, int channels)
{
    std::uint64_t luminance = 0, alpha = 255;
    if (channels <= 2) {
        luminance = 1000u * pixel[0];
        if (channels == 2) alpha = pixel[1];
    } else {
        luminance = 299u * pixel[0] + 587u * pixel[1] + 114u * pixel[2];
        if (channels == 4) alpha = pixel[3];
    }
    return luminance * alpha + 255 * 1000 * (255 - alpha);
}

// The font pixels' means, in those units, from the image's squares.
std::vector<std::uint64_t> font_pixels(const unsigned char* image, int channels,
                                       const Geometry& geometry, std::size_t scale)
{
    // 64 bits are needed: at scale 32 a white square adds up 1024 * 65,025,000, far past 32 bits.
    std::vector<std::uint64_t> sums(geometry.width * geometry.height, 0);
    const std::size_t image_width = geometry.width * scale;
    const auto per_pixel = static_cast<std::size_t>(channels);
    for (std::size_t y = 0; y < geometry.height * scale; ++y) {
        const unsigned char* row = image + y * image_width * per_pixel;
        // Whole division maps image pixels to font pixels: at scale 3, image rows 0 to 2 go to
        // font row 0 and rows 3 to 5 to row 1. Columns work the same way. The image must hold
        // exactly width * scale by height * scale pixels, with no padding between rows.
        std::uint64_t* sum_row = sums.data() + (y / scale) * geometry.width;
        for (std::size_t x = 0; x < image_width; ++x)
            sum_row[x / scale] += weighted_luminance(row + x * per_pixel, channels);
    }
    // Rounding down can't change the ink test, since the limit is a whole number.
    for (std::uint64_t& sum : sums) sum /= scale * scale;
    return sums;
}

struct FreeImage {
    void operator()(unsigned char* image) const { stbi_image_free(image); }
};

}  // namespace

bool looks_like_png(std::span<const std::byte> start)
{
    // The size is tested first because memcmp reads all eight bytes; shorter input is simply not a
    // PNG.
    return start.size() >= png_signature.size() &&
           std::memcmp(start.data(), png_signature.data(), png_signature.size()) == 0;
}

std::optional<font_file::Font> read_sheet(std::span<const std::byte> png, std::string_view name,
                                          std::string& error)
{
    const std::string named = std::string(name) + ": ";
    // Sets `error` and yields the empty result, so a check can fail in one return statement. On
    // success `error` is left untouched.
    const auto fail = [&](const std::string& why) {
        error = named + why;
        return std::nullopt;
    };
    if (!looks_like_png(png)) return fail("not a PNG image");

    // The size is known before anything is decoded, and only a sheet's is:
    // read from the image header, which must come first.
    const auto byte = [&](std::size_t at) { return std::to_integer<std::uint32_t>(png[at]); };
    // Does no bounds check of its own: the caller must know that at + 3 lies inside the data.
    const auto big_endian = [&](std::size_t at) {
        return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    constexpr std::array<std::uint32_t, 4> header_type{'I', 'H', 'D', 'R'};
    // Signature 8, chunk length and type 8, header data 13, checksum 4: 33 bytes. This length test
    // must stay first, as the reads after it, and those of the width and height at 16 and 20, rely
    // on it.
    if (png.size() < 8 + 8 + 13 + 4 || big_endian(8) != 13 ||
        !std::equal(header_type.begin(), header_type.end(), png.begin() + 12,
                    [](std::uint32_t c, std::byte b) { return std::to_integer<std::uint32_t>(b) == c; }))
        return fail("a damaged PNG image (no image header)");
    const std::size_t width = big_endian(16), height = big_endian(20);
    const Geometry* geometry = nullptr;
    Arrangement arrangement = Arrangement::compact;
    std::size_t scale = 0;
    for (const Arrangement each : {Arrangement::compact, Arrangement::filled}) {
        const Geometry& sheet = geometry_of_sheet(each);
        const std::size_t each_scale = width / sheet.width;
        // The width gives the scale and the height must then agree with it exactly. A width of 0
        // passes the remainder test but gives scale 0, which is refused.
        if (width % sheet.width == 0 && each_scale >= 1 && each_scale <= largest_scale &&
            height == sheet.height * each_scale) {
            geometry = &sheet;
            arrangement = each;
            scale = each_scale;
        }
    }
    if (!geometry) {
        const Geometry &compact = geometry_of_sheet(Arrangement::compact),
                       &filled = geometry_of_sheet(Arrangement::filled);
        return fail("a " + size_text(width, height) + " image, which is no sheet: a sheet is " +
                    size_text(compact.width, compact.height) + " (compact) or " +
                    size_text(filled.width, filled.height) + " (filled) times its scale, 1 to " +
                    std::to_string(largest_scale));
    }

    // The decoder's reason, which may quote the bytes of a chunk's name.
    const auto damaged = [&] {
        std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "";
        // Bytes beyond ASCII are caught whether char is signed or not: they are either negative or
        // above '~'. The message so stays on one printable line.
        for (char& c : reason)
            if (c < ' ' || c > '~') c = '?';
        return fail(reason.empty() ? "a damaged PNG image" : "a damaged PNG image (" + reason + ")");
    };
    // stb_image takes the length as an int, so a larger one would not survive the cast below.
    if (png.size() > INT_MAX) return fail("a PNG image too large for a sheet");
    const auto* data = reinterpret_cast<const stbi_uc*>(png.data());
    const int length = static_cast<int>(png.size());
    int info_width = 0, info_height = 0, channels = 0;
    if (stbi_info_from_memory(data, length, &info_width, &info_height, &channels) == 0)
        return fail("a damaged PNG image (a bad image header)");
    // The scale and geometry were chosen from the header fields read above, so the decoder has to
    // see the same size.
    if (std::size_t(info_width) != width || std::size_t(info_height) != height)
        return fail("a PNG image whose size changes as it is decoded");

    int decoded_width = 0, decoded_height = 0;
    // The final 0 keeps the image's own channel count: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA,
    // the cases `weighted_luminance` tells apart.
    const std::unique_ptr<unsigned char, FreeImage> image(
        stbi_load_from_memory(data, length, &decoded_width, &decoded_height, &channels, 0));
    if (!image) return damaged();
    // `font_pixels` works out its offsets from the geometry, scale and channel count, so a
    // mismatch here would make it read outside the buffer.
    if (decoded_width != info_width || decoded_height != info_height || channels < 1 ||
        channels > 4)
        return fail("a PNG image whose size or colours change as it is decoded");
    const std::vector<std::uint64_t> means = font_pixels(image.get(), channels, *geometry, scale);
    const auto is_ink = [&](std::size_t x, std::size_t y) {
        return means[y * geometry->width + x] < ink_below;
    };
    // Takes font pixels and reports the top left image pixel of their square: (5, 2) at scale 4 is
    // shown as (20, 8), where an image editor will find it.
    const auto at = [&](std::size_t x, std::size_t y) {
        return "at pixel (" + std::to_string(x * scale) + ", " + std::to_string(y * scale) + ")";
    };

    // This covers the margins as well as the gaps. Paler marks, at or above the ink limit, are let
    // through.
    for (std::size_t y = 0; y < geometry->height; ++y)
        for (std::size_t x = 0; x < geometry->width; ++x)
            if (!geometry->in_cell[y * geometry->width + x] && is_ink(x, y))
                return fail("not a sheet: ink between its cells " + at(x, y));

    // Zeroed, because ink bits are only ever added below and leading cells are skipped, which
    // leaves them blank.
    font_file::Font font{};
    font.arrangement = arrangement;
    for (const CellSpot& spot : geometry->cells) {
        if (spot.cell == leading) {
            // Drawn grey whatever it holds: it can't be edited, only kept grey.
            std::uint64_t sum = 0;
            for (std::size_t y = spot.top; y < spot.top + glyph_height; ++y)
                for (std::size_t x = spot.left; x < spot.left + glyph_width; ++x) {
                    if (is_ink(x, y))
                        return fail("ink in the set-leading cell of set " +
                                    std::to_string(spot.set) + " " + at(x, y) +
                                    ", which a sheet never draws");
                    sum += means[y * geometry->width + x];
                }
            // Compares the cell's total with the limit times its area, so single pixels may be
            // white as long as the average is below 240. A blank white cell averages 255 and is
            // refused.
            if (sum >= shade_below * glyph_width * glyph_height)
                return fail("not a filled sheet: the set-leading cell of set " +
                            std::to_string(spot.set) + " " + at(spot.left, spot.top) +
                            " is not grey");
            continue;
        }
        // Sets are numbered on through initials, vowels and finals, so each branch subtracts the
        // sets of the groups before it.
        font_layout::GlyphCell* cell =
            spot.set < font_layout::initial_sets
                ? &font.glyphs.initial_consonants[spot.set][spot.cell]
            : spot.set < font_layout::initial_sets + font_layout::vowel_sets
                ? &font.glyphs.vowels[spot.set - font_layout::initial_sets][spot.cell]
                : &font.glyphs.final_consonants[spot.set - font_layout::initial_sets -
                                                font_layout::vowel_sets][spot.cell];
        // Each glyph row is two bytes with the leftmost pixel in the high bit: x = 10, y = 3 sets
        // 0x20 in byte 7.
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x)
                if (is_ink(spot.left + x, spot.top + y))
                    (*cell)[y * 2 + x / 8] |= std::byte(0x80 >> (x % 8));
    }
    return font;
}

}  // namespace sheet_picture
