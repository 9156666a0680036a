/*
 * Checks that a font drawn as a sheet image and read back from PNG gives the same glyph cells,
 * that an edit to the image changes just what it touches, and that other input is refused with an
 * exact message. A round trip makes a noise font, renders it through `drawing`, may alter the
 * pixels as a `Picture`, encodes them and hands the bytes to `read`. Unusual or damaged PNGs are
 * built a layer lower: `rows_of` lays out scanlines, `grey_png` deflates and splits them, and
 * `append_chunk` frames the pieces. Several tests patch fixed byte offsets, which hold because the
 * image header comes first and ends at byte 33.
 */
#include "jamofont/pictures/sheet_picture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "jamofont/pictures/drawing.hpp"
#include "noise_font.hpp"

// The test's own encoder, for the images an editor would save.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace font_file {
// For the names of the cases.
void PrintTo(Arrangement arrangement, std::ostream* out)
{
    *out << (arrangement == Arrangement::compact ? "compact" : "filled");
}
}  // namespace font_file

namespace {

using font_file::Arrangement;
using font_layout::GlyphCell;

// Font pixels, so the size of a compact sheet at scale 1. A filled sheet is 518 wide, one more
// column of 16 pixels and a gap of 2; the height is the same for both.
constexpr std::size_t compact_width = 500, sheet_height = 374;

// Renders with the program's own drawing code, so a change of layout there reaches these tests
// without new pictures; the numbers written out in this file would have to follow by hand.
std::vector<std::byte> sheet_png(const font_file::Font& font, std::size_t scale)
{
    return drawing::png_bytes(drawing::render_image(drawing::sheet_layout(font), scale));
}

// The name "s.png" comes back as the prefix of the error messages, and the tests of refusals
// compare the whole text, prefix included.
std::optional<font_file::Font> read(const std::vector<std::byte>& png, std::string& error)
{
    return sheet_picture::read_sheet(png, "s.png", error);
}

// What a sheet draws of a font: a filled sheet never shows its leading cells.
font_file::Font drawn(font_file::Font font)
{
    font.leading_cells = {};
    return font;
}

class EveryScale : public ::testing::TestWithParam<std::tuple<Arrangement, std::size_t>> {};

// The scale is passed to the noise maker too, as its last argument. The font goes through `drawn`
// before it is rendered, because leading cells could not come back from the image and would make
// the comparison fail.
TEST_P(EveryScale, ReadsBackTheFontsBytes)
{
    const auto [arrangement, scale] = GetParam();
    const font_file::Font font = drawn(noise_font::make(arrangement, false, std::uint32_t(scale)));
    const std::vector<std::byte> png = sheet_png(font, scale);
    std::string error;
    noise_font::expect_same_font(read(png, error), font, error);
}

// Googletest wants these names unique and free of spaces and punctuation, so they are joined with
// an underscore: "compact_1", "filled_32".
std::string case_name(const ::testing::TestParamInfo<EveryScale::ParamType>& instance)
{
    const auto [arrangement, scale] = instance.param;
    return std::string(arrangement == Arrangement::compact ? "compact" : "filled") + "_" +
           std::to_string(scale);
}

#ifndef JAMOFONT_SANITIZED
// `Range` leaves out its end, hence the + 1 that takes in the largest scale. With scales 1 to 32
// and two arrangements this makes 64 cases.
INSTANTIATE_TEST_SUITE_P(
    SheetPicture, EveryScale,
    ::testing::Combine(::testing::Values(Arrangement::compact, Arrangement::filled),
                       ::testing::Range<std::size_t>(1, sheet_picture::largest_scale + 1)),
    case_name);
#else
// Under the sanitizers a sheet at scale 32 takes a minute to encode: the
// small scales, and the largest once.
INSTANTIATE_TEST_SUITE_P(
    SheetPicture, EveryScale,
    ::testing::Combine(::testing::Values(Arrangement::compact, Arrangement::filled),
                       ::testing::Range<std::size_t>(1, 9)),
    case_name);
// A second instantiation of the same suite needs a prefix of its own, or the test names would
// clash. It adds one case to the 16 above.
INSTANTIATE_TEST_SUITE_P(
    LargestSheetPicture, EveryScale,
    ::testing::Values(std::tuple(Arrangement::filled, sheet_picture::largest_scale)), case_name);
#endif

// An image as an editor holds it: every pixel as 1 to 4 channels.
struct Picture {
    // `pixels` holds width * height * channels bytes, row after row without padding, the channels
    // of a pixel side by side: grey, grey and alpha, RGB or RGBA.
    std::size_t width, height, channels;
    std::vector<std::uint8_t> pixels;

    // Points at the first channel of the pixel and checks no bounds. In a picture 10 wide with 3
    // channels, (2, 1) is byte (1 * 10 + 2) * 3 = 36.
    std::uint8_t* at(std::size_t x, std::size_t y) { return &pixels[(y * width + x) * channels]; }
    std::vector<std::byte> png() const
    {
        // The encoder hands its output to a callback with an untyped context, here the vector that
        // grows by each piece. The lambda captures nothing, since it has to convert to a plain
        // function pointer.
        std::vector<std::byte> bytes;
        const auto append = [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::byte>*>(context);
            out->insert(out->end(), static_cast<std::byte*>(data),
                        static_cast<std::byte*>(data) + size);
        };
        // The last argument is the stride in bytes, equal to a row's length as rows are not
        // padded. The encoder returns 0 on failure, which fails the test but still returns
        // whatever was collected.
        EXPECT_NE(stbi_write_png_to_func(append, &bytes, int(width), int(height), int(channels),
                                         pixels.data(), int(width * channels)),
                  0);
        return bytes;
    }
};

// The rendered image has one byte per pixel, so its buffer can be moved into a one-channel picture
// as it is.
Picture grey_picture(const font_file::Font& font, std::size_t scale)
{
    drawing::Image image = drawing::render_image(drawing::sheet_layout(font), scale);
    return {image.width, image.height, 1, std::move(image.pixels)};
}

// Each grey of the sheet becomes a colour of `palette`: ink, shade, paper.
using Rgba = std::array<std::uint8_t, 4>;
// Needs a one-channel picture straight from the renderer, because the greys are matched exactly: a
// value that is neither ink nor shade is taken as paper. Blurring therefore has to come after
// recolouring, not before.
Picture recoloured(const Picture& grey, const std::array<Rgba, 3>& palette, std::size_t channels)
{
    Picture picture{grey.width, grey.height, channels, {}};
    picture.pixels.reserve(grey.pixels.size() * channels);
    for (const std::uint8_t value : grey.pixels) {
        const Rgba& colour = palette[value == drawing::ink ? 0 : value == drawing::shade ? 1 : 2];
        // One and two channels take the palette's first value as the grey, so they suit palettes
        // whose red, green and blue are equal. The second channel is alpha, the fourth value.
        if (channels <= 2) {
            picture.pixels.push_back(colour[0]);
            if (channels == 2) picture.pixels.push_back(colour[3]);
        } else {
            // With 3 channels the copy stops before alpha, so transparency in the palette is
            // dropped.
            picture.pixels.insert(picture.pixels.end(), colour.begin(),
                                  colour.begin() + std::ptrdiff_t(channels));
        }
    }
    return picture;
}

// Every channel the mean of the 3x3 pixels around, as an anti-aliased
// brush or a smoothing filter leaves edges.
Picture blurred(const Picture& picture)
{
    // Starts from a copy, so the outermost rows and columns, which lack a full 3x3 neighbourhood,
    // keep their values. The sums read `picture` and not `out`; otherwise pixels already averaged
    // would smear into the next ones.
    Picture out = picture;
    for (std::size_t y = 1; y + 1 < picture.height; ++y)
        for (std::size_t x = 1; x + 1 < picture.width; ++x)
            for (std::size_t c = 0; c < picture.channels; ++c) {
                unsigned sum = 0;
                for (std::size_t dy = 0; dy < 3; ++dy)
                    for (std::size_t dx = 0; dx < 3; ++dx)
                        sum += picture.pixels[((y + dy - 1) * picture.width + x + dx - 1) *
                                                  picture.channels + c];
                // Adding 4 before dividing by 9 rounds to the nearest value. Three black pixels
                // and six of 255 sum to 1530 and give 170; nine of 255 give 255, so the result
                // fits a byte.
                out.pixels[(y * picture.width + x) * picture.channels + c] =
                    std::uint8_t((sum + 4) / 9);
            }
    return out;
}

// Each edit keeps the drawing and changes its colours, channels or edges, so the font expected is
// the one that was rendered.
TEST(SheetPicture, EditedInAnEditorStillReadsAsMeant)
{
    // Ink, shade and paper in that order, as `recoloured` indexes them. The cut-out paper is black
    // at alpha 0, darker than its own navy ink, so a reader that ignored alpha would take paper
    // for ink.
    const std::array<Rgba, 3> greys{{{0, 0, 0, 255}, {192, 192, 192, 255}, {255, 255, 255, 255}}};
    // Dark red ink on cream, the shade tinted.
    const std::array<Rgba, 3> warm{{{150, 20, 30, 255}, {200, 190, 170, 255}, {252, 244, 226, 255}}};
    // Navy ink, and paper cut out: transparent, whatever colour it keeps.
    const std::array<Rgba, 3> cut_out{{{20, 30, 110, 255}, {180, 180, 200, 255}, {0, 0, 0, 0}}};
    // Grey ink, a little transparent.
    const std::array<Rgba, 3> pencil{{{90, 90, 90, 230}, {192, 192, 192, 255}, {255, 255, 255, 255}}};
    // `palette` is a reference to one of the arrays above, which outlive the table. The blurred
    // cases use scales 4 and 5 because a 3x3 mean alters only the rim of a font pixel's square: at
    // scale 4 its inner 2x2 image pixels keep their colour, at scale 5 its inner 3x3.
    const struct {
        std::string_view what;
        const std::array<Rgba, 3>& palette;
        std::size_t channels, scale;
        bool blur;
    } cases[] = {
        {"RGB", greys, 3, 2, false},
        {"RGBA", greys, 4, 1, false},
        {"grey and alpha", pencil, 2, 3, false},
        {"recoloured RGB", warm, 3, 2, false},
        {"transparent paper", cut_out, 4, 3, false},
        {"anti-aliased", greys, 1, 4, true},
        {"anti-aliased, recoloured RGBA", warm, 4, 4, true},
        {"anti-aliased, transparent paper", cut_out, 4, 5, true},
    };
    // Either arrangement in turn: the edits are the same for both.
    Arrangement arrangement = Arrangement::filled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Flipped before use, so the first case is compact although the variable starts as filled,
        // and the eight cases split four and four.
        arrangement = arrangement == Arrangement::filled ? Arrangement::compact : Arrangement::filled;
        const font_file::Font font = drawn(noise_font::make(arrangement, false, 11));
        Picture picture = recoloured(grey_picture(font, c.scale), c.palette, c.channels);
        if (c.blur) picture = blurred(picture);
        std::string error;
        noise_font::expect_same_font(read(picture.png(), error), font, error);
    }
}

// Where the sheet draws pixel (x, y) of a cell, in font pixels.
struct Spot {
    // The top left corner of a cell; callers add x and y within the cell, and the scale is applied
    // later by `paint` or `brush`.
    std::size_t left, top;
};
// Sets are numbered through the sheet: 0 to 7 are initial consonants, 8 to 11 vowels, 12 to 15
// final consonants. `jamo` counts from 0 within a set.
Spot spot_of(Arrangement arrangement, std::size_t set, std::size_t jamo)
{
    // A wider gap stands before sets 8 and 12 in place of the ordinary one, so the two kinds add
    // up to `set`. Set 12 has 2 group gaps and 10 set gaps above it; set 0 has neither.
    const std::size_t group_gaps = (set >= 8 ? 1 : 0) + (set >= 12 ? 1 : 0);
    const std::size_t set_gaps = set - group_gaps;
    // A filled sheet starts each row with the leading cell, which pushes the jamo one column to
    // the right.
    const std::size_t column = jamo + (arrangement == Arrangement::filled ? 1 : 0);
    return {drawing::sheet_margin + column * (16 + drawing::sheet_cell_gap),
            drawing::sheet_margin + set * 16 + set_gaps * drawing::sheet_set_gap +
                group_gaps * drawing::sheet_group_gap};
}

// Takes font pixels and fills the matching square of image pixels. It writes the first channel
// alone, so it is meant for grey pictures. Font pixel (2, 5) at scale 3 covers image pixels 6 to 8
// across and 15 to 17 down.
void paint(Picture& picture, std::size_t scale, std::size_t x, std::size_t y,
           std::uint8_t value)
{
    for (std::size_t dy = 0; dy < scale; ++dy)
        for (std::size_t dx = 0; dx < scale; ++dx)
            *picture.at(x * scale + dx, y * scale + dy) = value;
}

// A round anti-aliased brush on the middle of font pixel (x, y), a little
// wider than it: each image pixel moves towards `value` by how much of it
// the disc covers, from 4x4 samples.
void brush(Picture& picture, std::size_t scale, std::size_t x, std::size_t y, std::uint8_t value)
{
    // Half a font pixel would be 0.5 times the scale, so a radius of 0.62 spills a little over
    // each side into the neighbours, while the corners at about 0.71 stay partly uncovered. The
    // reader has to leave those neighbours as they were.
    const double centre_x = (double(x) + 0.5) * double(scale),
                 centre_y = (double(y) + 0.5) * double(scale), radius = 0.62 * double(scale);
    // Half a scale more on each side is enough to hold the whole disc. The subtraction is unsigned
    // and would wrap for a font pixel in row or column 0 at scales above 1; cells lie inside the
    // margin, so their pixels do not come near that.
    for (std::size_t py = y * scale - scale / 2; py < (y + 1) * scale + scale / 2; ++py)
        for (std::size_t px = x * scale - scale / 2; px < (x + 1) * scale + scale / 2; ++px) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the image pixel, both ways.
                    const double dx = double(px) + (sx + 0.5) / 4 - centre_x,
                                 dy = double(py) + (sy + 0.5) / 4 - centre_y;
                    covered += dx * dx + dy * dy <= radius * radius ? 1 : 0;
                }
            std::uint8_t& pixel = *picture.at(px, py);
            // A weighted mean in sixteenths, with 8 added to round. Not covered leaves the pixel
            // as it was, 16 of 16 gives `value`, and 255 covered 4 of 16 by 0 becomes (255 * 12 +
            // 8) / 16 = 191.
            pixel = std::uint8_t((pixel * (16 - covered) + value * covered + 8) / 16);
        }
}

// Inverts one font pixel in the image and the same one in the font, then expects both to agree.
// This ties the sheet's geometry to the cells of the font, which a plain round trip cannot do if
// drawing and reading share a mistake.
TEST(SheetPicture, OnePixelChangedChangesThatPixelOnly)
{
    using Cell = font_layout::GlyphCell;
    // `set` and `jamo` say where the cell is on the sheet, `cell` where it is in the font, and the
    // two must name the same one: set 10 is the third vowel set, so vowels[2], and set 15 is
    // final_consonants[3]. The cases take in corners of cells and the first and last jamo of a
    // set, where an error of one would show.
    const struct {
        Arrangement arrangement;
        std::size_t scale, set, jamo, x, y;
        std::function<Cell&(font_file::Font&)> cell;
        bool with_brush = false;
    } cases[] = {
        {Arrangement::compact, 1, 0, 0, 0, 0,
         [](auto& f) -> Cell& { return f.glyphs.initial_consonants[0][0]; }},
        {Arrangement::compact, 3, 7, 18, 15, 15,
         [](auto& f) -> Cell& { return f.glyphs.initial_consonants[7][18]; }},
        {Arrangement::filled, 2, 10, 20, 8, 7,
         [](auto& f) -> Cell& { return f.glyphs.vowels[2][20]; }},
        {Arrangement::filled, 4, 15, 26, 15, 0,
         [](auto& f) -> Cell& { return f.glyphs.final_consonants[3][26]; }},
        {Arrangement::compact, 7, 12, 0, 0, 15,
         [](auto& f) -> Cell& { return f.glyphs.final_consonants[0][0]; }},
        {Arrangement::compact, 8, 3, 5, 4, 11,
         [](auto& f) -> Cell& { return f.glyphs.initial_consonants[3][5]; }, true},
        {Arrangement::filled, 6, 14, 0, 0, 0,
         [](auto& f) -> Cell& { return f.glyphs.final_consonants[2][0]; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.set) + " jamo " + std::to_string(c.jamo));
        const font_file::Font font = drawn(noise_font::make(c.arrangement, false, 5));
        Picture picture = grey_picture(font, c.scale);
        const Spot spot = spot_of(c.arrangement, c.set, c.jamo);
        // Looks at the first image pixel of the font pixel's square, which suffices as the
        // renderer fills the square evenly, and then paints the opposite value, so the edit is a
        // real change whatever the noise holds there.
        const bool was_ink = *picture.at((spot.left + c.x) * c.scale, (spot.top + c.y) * c.scale) ==
                             drawing::ink;
        (c.with_brush ? brush : paint)(picture, c.scale, spot.left + c.x, spot.top + c.y,
                                       was_ink ? drawing::paper : drawing::ink);
        font_file::Font expected = font;
        noise_font::flip(c.cell(expected), c.x, c.y);
        std::string error;
        const std::optional<font_file::Font> edited = read(picture.png(), error);
        noise_font::expect_same_font(edited, expected, error);
        // An empty result cannot be dereferenced below; going on lets the remaining cases run.
        if (!edited) continue;
        // Counts against the font before the edit, which also shows that `flip` made exactly one
        // change to the expected font.
        EXPECT_EQ(noise_font::differing_pixels(font, *edited, c.arrangement), 1u);
    }
}

// The sheet is rendered from the font as made, while the comparison is with its `drawn` form,
// whose leading cells are empty.
TEST(SheetPicture, AFilledFontsLeadingCellsComeBackEmpty)
{
    const font_file::Font font = noise_font::make(Arrangement::filled, true, 2);
    std::string error;
    const std::optional<font_file::Font> read_font = read(sheet_png(font, 1), error);
    noise_font::expect_same_font(read_font, drawn(font), error);
}

// A chunk as a PNG holds it: its length, name, data and checksum.
void append_chunk(std::vector<std::byte>& png, std::string_view name,
                  const std::vector<std::uint8_t>& data)
{
    // PNG numbers are big-endian, so the highest byte goes first. The length counts the data
    // alone, which makes an empty chunk 12 bytes long: length, name and checksum of 4 each.
    std::vector<std::uint8_t> bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(data.size() >> shift));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The checksum covers name and data but not the length, hence the 4 bytes skipped.
    const uLong crc = crc32(0, bytes.data() + 4, uInt(bytes.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(crc >> shift));
    for (const std::uint8_t byte : bytes) png.push_back(std::byte{byte});
}

// A PNG signature and header of any size, 8-bit grey, and nothing to
// decode: what is refused by its size must be refused before any image
// data is read.
std::vector<std::byte> header_only(std::uint32_t width, std::uint32_t height,
                                   std::uint8_t interlace = 0)
{
    // Signature 8 bytes, then the header chunk of 4 + 4 + 13 + 4 = 25, so 33 in all. Within it the
    // name starts at byte 12, the width at 16, the height at 20 and the bit depth at 24; other
    // tests patch these places.
    std::vector<std::byte> png;
    for (const int byte : {0x89, int{'P'}, int{'N'}, int{'G'}, 0x0D, 0x0A, 0x1A, 0x0A})
        png.push_back(std::byte(byte));
    std::vector<std::uint8_t> header;
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(std::uint8_t(value >> shift));
    // Bit depth 8, colour type 0 for grey, the standard compression and filter methods, both 0,
    // and the interlace method, 1 for Adam7.
    header.insert(header.end(), {8, 0, 0, 0, interlace});
    append_chunk(png, "IHDR", header);
    return png;
}

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& data)
{
    // `size` goes in as the room available and comes out as the bytes written, so the buffer is
    // cut to it afterwards; without that, stray zeros would follow the stream.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// A grey picture as an 8-bit grey PNG whose data is `rows` (each row's
// filter byte first), in IDAT chunks of `chunk` bytes.
std::vector<std::byte> grey_png(std::size_t width, std::size_t height,
                                const std::vector<std::uint8_t>& rows, std::uint8_t interlace = 0,
                                std::size_t chunk = 1 << 20)
{
    // The size in the header is not checked against `rows`, which lets a test send more data than
    // the image needs.
    std::vector<std::byte> png =
        header_only(std::uint32_t(width), std::uint32_t(height), interlace);
    const std::vector<std::uint8_t> data = compressed(rows);
    // The rows form a single zlib stream cut without regard to where rows end, since a decoder
    // joins the data chunks again. 20 bytes in chunks of 7 become 7, 7 and 6. `chunk` must not be
    // 0, or the loop would not advance.
    for (std::size_t at = 0; at < data.size(); at += chunk)
        append_chunk(png, "IDAT",
                     {data.begin() + std::ptrdiff_t(at),
                      data.begin() + std::ptrdiff_t(std::min(data.size(), at + chunk))});
    append_chunk(png, "IEND", {});
    return png;
}

// The rows of a picture, unfiltered, in order or in the seven passes of
// Adam7 interlacing.
std::vector<std::uint8_t> rows_of(const Picture& grey, bool interlaced)
{
    // Start and step of the passes: the second begins at column 4 and takes each eighth column and
    // row, so 4, 12, 20 and on in row 0. Together the seven passes visit each pixel once.
    constexpr std::array<std::size_t, 7> x0{0, 4, 0, 2, 0, 1, 0}, dx{8, 8, 4, 4, 2, 2, 1},
                                         y0{0, 0, 4, 0, 2, 0, 1}, dy{8, 8, 8, 4, 4, 2, 2};
    std::vector<std::uint8_t> rows;
    for (std::size_t pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const std::size_t first_x = interlaced ? x0[pass] : 0, step_x = interlaced ? dx[pass] : 1,
                          first_y = interlaced ? y0[pass] : 0, step_y = interlaced ? dy[pass] : 1;
        // A pass without columns has no rows in the file, not even their filter bytes. Without
        // this line a narrow picture would get stray zeros in its data.
        if (first_x >= grey.width) continue;
        for (std::size_t y = first_y; y < grey.height; y += step_y) {
            // The filter byte that starts a row; 0 means the values follow as they are.
            rows.push_back(0);
            for (std::size_t x = first_x; x < grey.width; x += step_x)
                rows.push_back(grey.pixels[y * grey.width + x]);
        }
    }
    return rows;
}

// The three files differ in scale and in how the data is stored, yet hold the same font, so one
// expected font serves them all.
TEST(SheetPicture, AnInterlacedSheetAndEmptyOrSmallDataChunksReadAsTheSheet)
{
    const font_file::Font font = drawn(noise_font::make(Arrangement::filled, false, 13));
    const Picture grey = grey_picture(font, 3);
    std::vector<std::byte> empty_chunk_first = sheet_png(font, 2);
    // Right after the image header, which is 8 + 25 bytes in.
    std::vector<std::byte> empty_chunk;
    append_chunk(empty_chunk, "IDAT", {});
    empty_chunk_first.insert(empty_chunk_first.begin() + 33, empty_chunk.begin(),
                             empty_chunk.end());
    const struct {
        std::string_view what;
        std::vector<std::byte> png;
    } cases[] = {
        {"interlaced", grey_png(grey.width, grey.height, rows_of(grey, true), 1)},
        {"an empty data chunk first", empty_chunk_first},
        {"data chunks of 7 bytes", grey_png(grey.width, grey.height, rows_of(grey, false), 0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        noise_font::expect_same_font(read(c.png, error), font, error);
    }
}

// What an editor may add to a sheet: text, XMP, a colour profile, Exif.
// None of it is the sheet's, so none of it counts, however large or many.
TEST(SheetPicture, ChunksOfMetadataOfAnySizeOrNumberAreSkipped)
{
    // One small sheet is the base for the cases, so the time goes into the added chunks and the
    // font expected stays the same.
    const font_file::Font font = drawn(noise_font::make(Arrangement::compact, false, 5));
    const std::vector<std::byte> sheet = sheet_png(font, 1);
    const auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const auto joined = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::uint8_t> mebibyte(std::size_t{1} << 20, 'x');
    std::vector<std::uint8_t> eight_mebibytes;
    for (int i = 0; i < 8; ++i)
        eight_mebibytes.insert(eight_mebibytes.end(), mebibyte.begin(), mebibyte.end());
    const std::vector<std::uint8_t> four_mebibytes(eight_mebibytes.begin(),
                                                   eight_mebibytes.begin() + (4 << 20));
    using std::string_literals::operator""s;
    // The one entry that is a run of finished chunks, with lengths and checksums, and not the data
    // of a single chunk. The `s` suffix keeps the zero byte that parts keyword from text; a plain
    // literal would end there when converted.
    const std::vector<std::uint8_t> five_thousand = [&] {
        std::vector<std::byte> chunks;
        for (int i = 0; i < 5000; ++i)
            append_chunk(chunks, "tEXt", bytes("Comment\0edit "s + std::to_string(i)));
        std::vector<std::uint8_t> out;
        for (const std::byte b : chunks) out.push_back(std::to_integer<std::uint8_t>(b));
        return out;
    }();
    // An empty `name` marks data that is already framed. The zero bytes in the texts are the
    // fields of the format: in zTXt and iCCP the end of the keyword and the compression method; in
    // iTXt the end of the keyword, flag, method, and two empty strings. The small first letter of
    // "prVt" marks a chunk that a decoder may skip without knowing it.
    const struct {
        std::string_view what, name;
        std::vector<std::uint8_t> data;
        bool after_image = false;
    } cases[] = {
        {"a zTXt of 1 MiB", "zTXt", joined(bytes("Comment\0\0"s), compressed(mebibyte))},
        {"a tEXt of 8 MiB", "tEXt", joined(bytes("Comment\0"s), eight_mebibytes)},
        {"an iTXt of 8 MiB (XMP)", "iTXt",
         joined(bytes("XML:com.adobe.xmp\0\0\0\0\0"s), eight_mebibytes)},
        {"an iCCP of 4 MiB", "iCCP", joined(bytes("ICC profile\0\0"s), compressed(four_mebibytes))},
        {"5,000 small tEXt", "", five_thousand},
        {"an empty eXIf", "eXIf", {}},
        {"a chunk of no known name, of 8 MiB", "prVt", eight_mebibytes},
        {"a tEXt of 8 MiB after the image", "tEXt", joined(bytes("Comment\0"s), eight_mebibytes),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> chunk;
        if (c.name.empty())
            for (const std::uint8_t b : c.data) chunk.push_back(std::byte{b});
        else
            append_chunk(chunk, c.name, c.data);
        // Right after the image header (8 + 25 bytes in), or before IEND.
        std::vector<std::byte> png = sheet;
        // IEND has no data and so takes the last 12 bytes; inserting before them puts the chunk
        // after the image data but still inside the file.
        png.insert(c.after_image ? png.end() - 12 : png.begin() + 33, chunk.begin(), chunk.end());
        std::string error;
        noise_font::expect_same_font(read(png, error), font, error);
    }
}

// The decoder stops at the image's last row; data beyond it is refused,
// however far it goes.
TEST(SheetPicture, DataThatInflatesPastTheImageIsRefused)
{
    // A row is its filter byte and 500 pixels, so 501 * 374 = 187374 bytes, the number in the
    // expected message.
    const std::size_t row = 1 + compact_width, image = row * sheet_height;
    std::vector<std::uint8_t> blank(image, 255);
    for (std::size_t y = 0; y < sheet_height; ++y) blank[y * row] = 0;  // no filter
    std::string error;
    // The control: the exact amount of data must read as an empty sheet, so that the refusals
    // below can come from nothing but the extra bytes.
    const std::optional<font_file::Font> exact =
        read(grey_png(compact_width, sheet_height, blank), error);
    ASSERT_TRUE(exact) << error;
    EXPECT_EQ(exact->glyphs.initial_consonants[0][0], font_layout::GlyphCell{});

    const std::string refusal = "s.png: a damaged PNG image: its data inflates to more than the "
                                "187374 bytes of a 500x374 image";
    // One byte too many is the tightest case; 64 MiB of zeros deflates to a small file, so the
    // refusal cannot rest on the file's size.
    for (const std::size_t extra : {std::size_t{1}, std::size_t{64} << 20}) {
        SCOPED_TRACE(extra);
        std::vector<std::uint8_t> rows = blank;
        rows.resize(image + extra, 0);
        std::vector<std::byte> png = grey_png(compact_width, sheet_height, rows);
        EXPECT_FALSE(read(png, error));
        EXPECT_EQ(error, refusal);
    }
}

// The sheets of two arrangements are spoiled one way at a time, and the whole message is compared,
// down to the pixel it names. Positions in messages are image pixels, so font pixels are
// multiplied by the scale.
TEST(SheetPicture, RefusesWhatIsNoSheetAndSaysWhy)
{
    const font_file::Font compact = drawn(noise_font::make(Arrangement::compact, false, 4));
    const font_file::Font filled = drawn(noise_font::make(Arrangement::filled, false, 4));
    const std::vector<std::byte> good = sheet_png(compact, 2);
    const std::string sizes =
        ", which is no sheet: a sheet is 500x374 (compact) or 518x374 (filled) times its scale, "
        "1 to 32";

    Picture in_margin = grey_picture(compact, 3);
    // Font pixel (2, 5) at scale 3 begins at image pixel (6, 15), the first one met row by row and
    // the one the message names.
    paint(in_margin, 3, 2, 5, drawing::ink);
    Picture in_gap = grey_picture(filled, 1);
    const Spot cell = spot_of(Arrangement::filled, 9, 0);
    // Column 16 is the first one right of the cell, in the gap. The grey of 100 shows that it need
    // not be full ink to be refused.
    paint(in_gap, 1, cell.left + 16, cell.top + 4, 100);
    Picture right_of_vowels = grey_picture(compact, 2);
    // Vowels run from 0 to 20, so 21 is the place after the last one, blank in a vowel row though
    // longer rows have cells there.
    const Spot vowel_end = spot_of(Arrangement::compact, 8, 21);
    paint(right_of_vowels, 2, vowel_end.left + 3, vowel_end.top + 3, drawing::ink);
    Picture leading_white = grey_picture(filled, 2);
    const Spot leading = spot_of(Arrangement::filled, 5, 0);
    // One column left of jamo 0: 16 pixels of cell and 2 of gap.
    const Spot leading_cell{leading.left - 18, leading.top};
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x)
            paint(leading_white, 2, leading_cell.left + x, leading_cell.top + y, drawing::paper);
    Picture leading_inked = grey_picture(filled, 1);
    paint(leading_inked, 1, leading_cell.left + 7, leading_cell.top + 9, drawing::ink);
    std::vector<std::byte> no_header_first = good;
    // Byte 12 is the first letter of the header chunk's name, so the file now starts with a chunk
    // called "iHDR".
    no_header_first[12] = std::byte{'i'};
    std::vector<std::byte> bad_depth = header_only(500, 374);
    // Byte 24 is the bit depth, and PNG has no depth of 3. The checksum is left as it was, and the
    // reason expected is still the depth.
    bad_depth[24] = std::byte{3};
    std::vector<std::byte> bad_checksum = good;
    {  // the first data chunk's, right after the header
        std::size_t length = 0;
        // Reads the chunk's length, highest byte first, to find its end. From byte 33, 8 bytes of
        // length and name and then the data lead to the checksum, and + 3 picks its last byte.
        for (std::size_t i = 33; i < 37; ++i)
            length = length << 8 | std::to_integer<std::size_t>(good[i]);
        bad_checksum[33 + 8 + length + 3] ^= std::byte{1};
    }
    // A chunk whose name is no letters.
    std::vector<std::byte> unnamed_chunk = header_only(500, 374);
    // A length of 0 and four bytes for a name, of which the first has the bit for 32 clear. That
    // bit marks a chunk as optional, so this one counts as critical and may not be skipped.
    for (const int value : {0, 0, 0, 0, 1, 10, 2, 3})
        unnamed_chunk.push_back(std::byte(value));
    const Picture black{compact_width, sheet_height, 1,
                        std::vector<std::uint8_t>(compact_width * sheet_height, 0)};

    // `reason` is what follows "s.png: ". Sizes are refused from the header alone: 1000x1122 is
    // twice the compact width but three times the height, and 16500x12342 is 33 times both. The
    // "no data" case is 1000x748, a proper sheet size at scale 2, so it passes that check and
    // fails for want of data instead.
    const struct {
        std::string_view what;
        std::vector<std::byte> png;
        std::string reason;
    } cases[] = {
        {"no PNG", {std::byte{'G'}, std::byte{'I'}, std::byte{'F'}, std::byte{'8'}},
         "not a PNG image"},
        {"a signature only", {good.begin(), good.begin() + 8},
         "a damaged PNG image (no image header)"},
        {"another chunk first", no_header_first, "a damaged PNG image (no image header)"},
        {"a bad bit depth", bad_depth, "a damaged PNG image (invalid bit depth)"},
        {"cut short", {good.begin(), good.begin() + 100}, "a damaged PNG image (end of stream)"},
        {"too small", header_only(100, 100), "a 100x100 image" + sizes},
        {"one pixel higher", header_only(500, 375), "a 500x375 image" + sizes},
        {"scale 0", header_only(0, 0), "a 0x0 image" + sizes},
        {"scale 33", header_only(500 * 33, 374 * 33), "a 16500x12342 image" + sizes},
        {"a scale's width, another's height", header_only(1000, 374 * 3), "a 1000x1122 image" + sizes},
        {"huge", header_only(1u << 24, 1u << 24), "a 16777216x16777216 image" + sizes},
        {"larger than any", header_only(0xFFFFFFFF, 0xFFFFFFFF),
         "a 4294967295x4294967295 image" + sizes},
        {"no data", header_only(1000, 748), "a damaged PNG image (end of stream)"},
        {"a damaged checksum", bad_checksum, "a damaged PNG image (invalid chunk checksum)"},
        {"a chunk of no name", unnamed_chunk, "a damaged PNG image (unknown critical chunk)"},
        {"ink in the margin", in_margin.png(), "not a sheet: ink between its cells at pixel (6, 15)"},
        {"grey between cells", in_gap.png(),
         "not a sheet: ink between its cells at pixel (" + std::to_string(cell.left + 16) + ", " +
             std::to_string(cell.top + 4) + ")"},
        {"ink right of the vowels", right_of_vowels.png(),
         "not a sheet: ink between its cells at pixel (" + std::to_string(vowel_end.left * 2 + 6) +
             ", " + std::to_string(vowel_end.top * 2 + 6) + ")"},
        {"a white leading cell", leading_white.png(),
         "not a filled sheet: the set-leading cell of set 5 at pixel (" +
             std::to_string(leading_cell.left * 2) + ", " + std::to_string(leading_cell.top * 2) +
             ") is not grey"},
        {"ink in a leading cell", leading_inked.png(),
         "ink in the set-leading cell of set 5 at pixel (" +
             std::to_string(leading_cell.left + 7) + ", " + std::to_string(leading_cell.top + 9) +
             "), which a sheet never draws"},
        {"all black", black.png(), "not a sheet: ink between its cells at pixel (0, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(read(c.png, error));
        EXPECT_EQ(error, "s.png: " + c.reason);
    }
}

TEST(SheetPicture, IsToldByThePngSignature)
{
    // Takes the length from the text, which ends at its first zero byte; the signature has none,
    // so its 8 bytes arrive whole.
    const auto bytes = [](std::string_view text) {
        const auto* first = reinterpret_cast<const std::byte*>(text.data());
        return std::vector<std::byte>(first, first + text.size());
    };
    EXPECT_TRUE(sheet_picture::looks_like_png(bytes("\x89PNG\r\n\x1a\n")));
    EXPECT_TRUE(sheet_picture::looks_like_png(sheet_png(font_file::Font{}, 1)));
    // Refused in turn: the signature without its last byte, then 8 bytes whose line ending has
    // been altered, as a transfer in text mode would do, then another format and no bytes at all.
    EXPECT_FALSE(sheet_picture::looks_like_png(bytes("\x89PNG\r\n\x1a")));
    EXPECT_FALSE(sheet_picture::looks_like_png(bytes("\x89PNG\n\x1a\n\n")));
    EXPECT_FALSE(sheet_picture::looks_like_png(bytes("STARTFONT 2.1\n")));
    EXPECT_FALSE(sheet_picture::looks_like_png({}));
}

}  // namespace
