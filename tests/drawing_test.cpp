/*
 * Draws small glyph layouts as terminal text, images and sheets, and checks the result dot by dot
 * against the glyphs that went in. Known bit patterns are packed into glyphs and set in rows; the
 * terminal text is then turned back into a grid of dots, and the image is read through its pixel
 * array, so both can be compared at computed positions. Further tests compare the sizes predicted
 * before drawing with what is drawn, and probe the limits above which a picture is refused. The
 * last one checks the rows, labels, gaps and shading of a font's sheet.
 */
#include "jamofont/pictures/drawing.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using composition::Glyph;
using drawing::DrawnCell;
using drawing::Layout;

// A glyph with its own pattern: pixel (x, y) is inked where x * y + seed is
// divisible by 3, so no two seeds draw alike and every row differs.
Glyph patterned(unsigned seed)
{
    // The glyph has to start zeroed, because the loop below only sets bits.
    Glyph glyph{};
    // A row is two bytes with the leftmost pixel in the high bit. With seed 1, pixel (10, 2) gives
    // 21, which is divisible by 3, so bit 0x20 of byte 5 is set.
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x)
            if ((x * y + seed) % 3 == 0)
                glyph[y * 2 + x / 8] |= std::byte(0x80 >> (x % 8));
    return glyph;
}

// Reads a pixel with the same byte and bit arithmetic that patterned writes with, so the two must
// change together.
bool inked(const Glyph& glyph, std::size_t x, std::size_t y)
{
    return (std::to_integer<unsigned>(glyph[y * 2 + x / 8]) & (0x80u >> (x % 8))) != 0;
}

// The terminal's text back as dots: ' ' paper, '#' ink, '~' shade; each
// character is one dot wide and two high.
std::vector<std::string> decode(const std::string& text)
{
    // Each line of text adds two rows of dots, so the result always has an even number of rows.
    std::vector<std::string> dots;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string upper, lower;
        for (std::size_t i = 0; i < line.size();) {
            // The block characters take several bytes in UTF-8, so the text is matched by prefix
            // and not byte by byte.
            const std::string_view rest = std::string_view(line).substr(i);
            // Consumes one character if it is `block`, adding one dot to both rows, which keeps
            // them equally long, and moving `i` past all of its bytes.
            auto take = [&](std::string_view block, char top, char bottom) {
                if (!rest.starts_with(block)) return false;
                upper += top;
                lower += bottom;
                i += block.size();
                return true;
            };
            // The chain stops at the first block that matches, so one pass consumes one character;
            // the failure is added only when none does.
            if (!take(" ", ' ', ' ') && !take("█", '#', '#') && !take("▀", '#', ' ') &&
                !take("▄", ' ', '#') && !take("░", '~', '~'))
                ADD_FAILURE() << "unexpected text at " << i << " in " << line;
            // An unknown character leaves `i` where it was, so without this return the loop would
            // never end.
            if (::testing::Test::HasFailure()) return dots;
        }
        dots.push_back(upper);
        dots.push_back(lower);
    }
    return dots;
}

// Reads a dot outside the decoded text as paper, since the renderer leaves off trailing paper and
// lines may be shorter than the picture.
char dot_at(const std::vector<std::string>& dots, std::size_t x, std::size_t y)
{
    return y < dots.size() && x < dots[y].size() ? dots[y][x] : ' ';
}

Layout one_row(std::size_t cells, std::size_t gap)
{
    // One empty row with no gap before it, `gap` pixels between cells and no margin; the labels
    // stay empty.
    Layout layout{{{}}, {0}, gap, 0};
    for (std::size_t i = 0; i < cells; ++i)
        layout.rows[0].push_back({patterned(static_cast<unsigned>(i)), false});
    return layout;
}

TEST(Terminal, EveryCellDecodesBackToItsPixels)
{
    // With the shaded cell added below, the row is 4 * 16 + 3 * 2 = 70 dots wide, so at 200
    // columns it stays in one band of 16 dot rows.
    Layout layout = one_row(3, 2);
    layout.rows[0].push_back({Glyph{}, true});
    const auto dots = decode(drawing::render_terminal(layout, 200, false));
    ASSERT_EQ(dots.size(), 16u);
    for (std::size_t cell = 0; cell < 4; ++cell)
        for (std::size_t y = 0; y < 16; ++y)
            for (std::size_t x = 0; x < 16; ++x) {
                // Shading is tested first: the shaded cell's glyph is blank, yet all of it must
                // come out as shade.
                const char expected = layout.rows[0][cell].shaded ? '~'
                                      : inked(layout.rows[0][cell].glyph, x, y) ? '#'
                                                                                : ' ';
                ASSERT_EQ(dot_at(dots, cell * 18 + x, y), expected)
                    << "cell " << cell << " x " << x << " y " << y;
            }
}

TEST(Terminal, WideRowsWrapBetweenCellsNeverThroughOne)
{
    struct Case {
        std::size_t cells, gap, columns, bands, per_band;
    };
    // Two cells with a gap of 2 need 34 columns, so 40 and 34 hold two and 33 only one. Five cells
    // without a gap fill 80 exactly, so a sixth wraps. At 10 columns not even one cell fits, and
    // each still gets a band of its own.
    for (const Case c : {Case{5, 2, 40, 3, 2}, Case{5, 2, 34, 3, 2}, Case{5, 2, 33, 5, 1},
                         Case{4, 0, 80, 1, 4}, Case{6, 0, 80, 2, 5}, Case{2, 2, 10, 2, 1}}) {
        const Layout layout = one_row(c.cells, c.gap);
        const std::string text = drawing::render_terminal(layout, c.columns, false);
        const auto dots = decode(text);
        const std::size_t band_height = 16 + c.gap;
        // Gaps lie only between bands: 3 bands with a gap of 2 are 3 * 16 + 2 * 2 = 52 dots high.
        const std::size_t height = c.bands * 16 + (c.bands - 1) * c.gap;
        ASSERT_EQ(dots.size(), height + height % 2) << c.cells << " cells in " << c.columns;
        for (std::size_t i = 0; i < c.cells; ++i) {
            // With two cells to a band and a gap of 2, cell 3 is the second of band 1, so its
            // corner is at (18, 18).
            const std::size_t top = i / c.per_band * band_height;
            const std::size_t left = i % c.per_band * (16 + c.gap);
            for (std::size_t y = 0; y < 16; ++y)
                for (std::size_t x = 0; x < 16; ++x)
                    ASSERT_EQ(dot_at(dots, left + x, top + y),
                              inked(layout.rows[0][i].glyph, x, y) ? '#' : ' ')
                        << c.cells << " cells in " << c.columns << ": cell " << i;
        }
        // A cell is never split, so below 16 columns the lines have to be wider than asked and the
        // limit can't be checked.
        if (c.columns >= 16) {
            for (const std::string& line : dots) {
                EXPECT_LE(line.size(), c.columns);
            }
        }
    }
}

TEST(Terminal, ALabelIsALineJustAboveItsRowsFirstBand)
{
    // Two rows of three cells, wrapped to two bands each at 40 columns; the
    // second row 3 pixels below the first, so its label starts a new line.
    Layout layout = one_row(3, 2);
    layout.rows.push_back(one_row(3, 2).rows[0]);
    // This list runs parallel to the rows, so the added row needs its own entry.
    layout.gap_before_row.push_back(3);
    layout.labels = {"initial 0", "vowel 1"};
    const std::string text = drawing::render_terminal(layout, 40, false);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The label, the first band's 8 lines, a line of gap, the second band's
    // 8; then 3 blank pixel rows and a half line to start one, the label...
    ASSERT_EQ(lines.size(), 1 + 8 + 1 + 8 + 2 + 1 + 8 + 1 + 8u) << text;
    EXPECT_EQ(lines[0], "initial 0");
    EXPECT_EQ(lines[20], "vowel 1");
    lines.erase(lines.begin() + 20);
    lines.erase(lines.begin());
    std::string picture;
    for (const std::string& line : lines) picture += line + "\n";
    const auto dots = decode(picture);
    // The first row's two bands end at 16 + 2 + 16 = 34 dots; the gap of 3 would end at 37,
    // halfway through a line, so the second row starts at 38.
    const std::size_t second_row_top = 16 + 2 + 16 + 4;
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            ASSERT_EQ(dot_at(dots, x, y), inked(layout.rows[0][0].glyph, x, y) ? '#' : ' ');
            ASSERT_EQ(dot_at(dots, x, second_row_top + y),
                      inked(layout.rows[1][0].glyph, x, y) ? '#' : ' ');
        }
    // The two label lines erased above count towards the height.
    EXPECT_EQ(drawing::terminal_size(layout, 40).height, lines.size() + 2);
}

TEST(Terminal, ColourGreysOnlyTheShadedCells)
{
    Layout layout = one_row(1, 2);
    layout.rows[0].push_back({Glyph{}, true});
    const std::string plain = drawing::render_terminal(layout, 80, false);
    const std::string coloured = drawing::render_terminal(layout, 80, true);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_NE(coloured.find("\x1b[90m░"), std::string::npos);
    // With both escape codes removed the text must equal the plain one, which shows that colour
    // changes no character.
    std::string stripped = coloured;
    for (const std::string code : {"\x1b[90m", "\x1b[0m"})
        for (std::size_t at; (at = stripped.find(code)) != std::string::npos;)
            stripped.erase(at, code.size());
    EXPECT_EQ(stripped, plain);
}

TEST(Image, CellsLandAtTheScaleBetweenTheMargins)
{
    // Three rows, the middle one without cells, with 0, 3 and 5 pixels before them, 2 between
    // cells and a margin of 4. The empty row still takes 16 pixels of height.
    Layout layout{{{{patterned(1), false}, {Glyph{}, true}}, {}, {{patterned(2), false}}},
                  {0, 3, 5},
                  2,
                  4};
    const std::size_t scale = 3;
    const drawing::Image image = drawing::render_image(layout, scale);
    ASSERT_EQ(image.width, (4 + 16 + 2 + 16 + 4) * scale);
    ASSERT_EQ(image.height, (4 + 16 + 3 + 16 + 5 + 16 + 4) * scale);
    ASSERT_EQ(image.pixels.size(), image.width * image.height);
    // Takes font pixels, not image pixels: at scale 3, (4, 4) is the block of 3 by 3 image pixels
    // from (12, 12).
    auto at = [&](std::size_t x, std::size_t y) {
        // Every image pixel of one font pixel is the same.
        const std::uint8_t value = image.pixels[y * scale * image.width + x * scale];
        for (std::size_t dy = 0; dy < scale; ++dy)
            for (std::size_t dx = 0; dx < scale; ++dx)
                EXPECT_EQ(image.pixels[(y * scale + dy) * image.width + x * scale + dx], value);
        return value;
    };
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            EXPECT_EQ(at(4 + x, 4 + y), inked(patterned(1), x, y) ? drawing::ink : drawing::paper);
            EXPECT_EQ(at(4 + 18 + x, 4 + y), drawing::shade);
            EXPECT_EQ(at(4 + x, 4 + 16 + 3 + y), drawing::paper);  // the empty line
            EXPECT_EQ(at(4 + x, 4 + 16 + 3 + 16 + 5 + y),
                      inked(patterned(2), x, y) ? drawing::ink : drawing::paper);
        }
    EXPECT_EQ(at(0, 0), drawing::paper);
    EXPECT_EQ(at(4 + 16, 4), drawing::paper);  // the gap between cells
}

TEST(Image, PngIsAPng)
{
    const auto png = drawing::png_bytes(drawing::render_image(one_row(2, 0), 1));
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // An assertion rather than an expectation, so that the loop never reads past the end of a
    // short result.
    ASSERT_GT(png.size(), sizeof signature);
    for (std::size_t i = 0; i < sizeof signature; ++i)
        EXPECT_EQ(std::to_integer<unsigned char>(png[i]), signature[i]);
}

// Sizes are known before anything is drawn, and agree with what is drawn.
TEST(Bounds, SizesAreWhatIsDrawn)
{
    Layout layout{{{{patterned(1), false}, {Glyph{}, true}}, {}, {{patterned(2), false}}},
                  {0, 3, 5},
                  2,
                  4};
    for (const std::size_t scale : {1u, 3u}) {
        const drawing::Image image = drawing::render_image(layout, scale);
        const drawing::PictureSize size = drawing::image_size(layout, scale);
        EXPECT_EQ(size.width, image.width);
        EXPECT_EQ(size.height, image.height);
    }
    // Narrower than one cell, exactly one cell, one column short of the two cells' 34, and room
    // for both.
    for (const std::size_t columns : {10u, 16u, 33u, 80u}) {
        const std::vector<std::string> dots = decode(drawing::render_terminal(layout, columns, false));
        const drawing::PictureSize size = drawing::terminal_size(layout, columns);
        EXPECT_EQ(size.height, dots.size() / 2) << columns;
        std::size_t width = 0;
        for (const std::string& line : dots) width = std::max(width, line.size());
        EXPECT_LE(width, size.width) << columns << ": trailing paper is not written";
        EXPECT_GE(width + 2, size.width) << columns;
    }
}

// The largest picture that jamofont draws today, and far larger ones that
// would overflow stb_image_write's int or the memory.
TEST(Bounds, TheFilledSheetAtTheLargestScaleFitsAndLongTextDoesNot)
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::filled;
    // The sheet must fit and yet fill more than half of the allowed pixels, so the limit can be
    // neither too low for it nor twice as high as it needs.
    const drawing::PictureSize sheet = drawing::image_size(drawing::sheet_layout(font), 32);
    EXPECT_TRUE(drawing::image_fits(sheet)) << sheet.width << " x " << sheet.height;
    EXPECT_GT(sheet.width * sheet.height, drawing::max_image_pixels / 2);

    const Layout line = one_row(10923, 0);  // 4 Gi pixels at scale 32
    const drawing::PictureSize wide = drawing::image_size(line, 32);
    EXPECT_EQ(wide.width, 10923u * 16 * 32);
    EXPECT_EQ(wide.height, 16u * 32);
    EXPECT_FALSE(drawing::image_fits(wide));
    EXPECT_TRUE(drawing::image_fits(drawing::image_size(line, 1)));
    // The image claims its size but holds no pixels, so it has to be refused by its dimensions
    // before a pixel is read.
    EXPECT_TRUE(drawing::png_bytes(drawing::Image{static_cast<std::size_t>(wide.width),
                                                  static_cast<std::size_t>(wide.height), {}})
                    .empty())
        << "never handed to stb_image_write";

    // The terminal: a long line wrapped into many bands, or few wide ones.
    const Layout long_line = one_row(140000, 0);
    // At 16 columns each cell is a band of 8 lines: 140000 cells make 17,920,000 characters and
    // are refused, while 130000 make 16,640,000 and fit, so the limit lies between the two.
    const drawing::PictureSize narrow = drawing::terminal_size(long_line, 16);
    EXPECT_EQ(narrow.width, 16u);
    EXPECT_EQ(narrow.height, 140000u * 8);
    EXPECT_FALSE(drawing::terminal_fits(narrow));  // 17.9 M characters
    EXPECT_TRUE(drawing::terminal_fits(drawing::terminal_size(one_row(130000, 0), 16)));
    // Here and in the next check one side is a multiple of 2 to the power of 32, which would
    // become 0 if it were cut to 32 bits.
    EXPECT_FALSE(drawing::terminal_fits({std::uint64_t{1} << 32, 1}));
    EXPECT_FALSE(drawing::image_fits({1, std::uint64_t{1} << 40}));
}

TEST(Sheet, OneRowPerSetGroupsApartLeadingCellsShaded)
{
    font_file::Font font{};
    // One marked glyph, in vowel set 2 at index 20, shows below that sets and glyphs land in the
    // right row and cell.
    font.glyphs.vowels[2][20] = patterned(7);
    for (const auto arrangement : {font_file::Arrangement::compact, font_file::Arrangement::filled}) {
        font.arrangement = arrangement;
        const bool filled = arrangement == font_file::Arrangement::filled;
        const Layout layout = drawing::sheet_layout(font);
        ASSERT_EQ(layout.rows.size(), 16u);
        for (std::size_t r = 0; r < 16; ++r) {
            // Rows 0 to 7 are the initial sets, 8 to 11 the vowel sets and 12 to 15 the final
            // sets.
            const std::size_t cells = r < 8 ? 19 : r < 12 ? 21 : 27;
            // `filled` counts as 1 here: the filled arrangement puts one extra, shaded cell at the
            // front of each row.
            ASSERT_EQ(layout.rows[r].size(), cells + filled) << r;
            EXPECT_EQ(layout.rows[r][0].shaded, filled) << r;
            EXPECT_EQ(layout.labels[r], r < 8    ? "initial " + std::to_string(r)
                                        : r < 12 ? "vowel " + std::to_string(r - 8)
                                                 : "final " + std::to_string(r - 12));
            // The first row has no gap; rows 8 and 12 begin a new group and get the group gap.
            EXPECT_EQ(layout.gap_before_row[r], r == 0                 ? 0
                                                : r == 8 || r == 12 ? drawing::sheet_group_gap
                                                                    : drawing::sheet_set_gap);
        }
        // Vowel set 2 is row 8 + 2 = 10, and the leading cell moves glyph 20 to cell 21 when the
        // arrangement is filled.
        EXPECT_EQ(layout.rows[10][20 + filled].glyph, patterned(7));
    }
}

}  // namespace
