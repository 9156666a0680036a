/*
 * Checks that a font read from bytes or from a file keeps its cells, and that it can be written in
 * the compact and the filled arrangement. Expected bytes come from a pair of images built side by
 * side from a table of offsets, so reading one image and writing the other tests the conversion
 * both ways. Leading cells exist only in the filled form, so they must survive there and vanish
 * through the compact one. The file tests put such images, and files of wrong sizes, in a
 * temporary directory made for each test.
 */
#include "jamofont/files/font_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using font_file::Arrangement;
using font_file::Font;

// Where the cells stand in each arrangement, from the table of the two
// arrangements: cell j of set s starts at a + (s*n + j)*32 in the compact
// font and at b + (s*(n+1) + j + 1)*32 in the filled one; the set's leading
// cell at b + s*(n+1)*32.
struct Group {
    // The offsets follow from the counts at 32 bytes a cell: 8 * 19 * 32 = 4864 and 8 * 20 * 32 =
    // 5120 for the vowels, then 4 * 21 * 32 and 4 * 22 * 32 more, 7552 and 7936, for the finals. A
    // change to one count moves the groups after it.
    std::size_t sets, cells, compact_at, filled_at;
};
constexpr Group groups[] = {{8, 19, 0, 0}, {4, 21, 4864, 5120}, {4, 27, 7552, 7936}};

// Both arrangements of one font whose every byte differs from its
// neighbours, with `leading(set)` as the fill of each set's leading cell.
struct Images {
    // The same jamo cells in both; `filled` has 16 leading cells more, 512 bytes.
    std::vector<std::byte> compact, filled;
};
template <typename Leading>
Images images(Leading leading)
{
    // The sizes must fit the table exactly, as the loops below write by offset without checking.
    Images out{std::vector<std::byte>(11008), std::vector<std::byte>(11520)};
    // Both run on across the groups. Sets 0 to 7 are initials, 8 to 11 vowels and 12 to 15 finals,
    // the numbering that leading_cells uses too.
    std::size_t set_number = 0, cell_number = 0;
    for (const Group& g : groups)
        for (std::size_t s = 0; s < g.sets; ++s, ++set_number) {
            const std::size_t lead_at = g.filled_at + s * (g.cells + 1) * 32;
            for (std::size_t b = 0; b < 32; ++b) out.filled[lead_at + b] = leading(set_number);
            for (std::size_t j = 0; j < g.cells; ++j, ++cell_number)
                for (std::size_t b = 0; b < 32; ++b) {
                    // Values run from 1 to 251, never 0, so a jamo byte can't pass for a blank
                    // leading cell. Steps of 7 modulo the prime 251 make the 32 bytes of a cell
                    // all different, and the next cell starts elsewhere: cell 0 starts with 1,
                    // cell 1 with 224 + 1 = 225.
                    const auto value = std::byte((cell_number * 32 + b) * 7 % 251 + 1);
                    out.compact[g.compact_at + (s * g.cells + j) * 32 + b] = value;
                    out.filled[g.filled_at + (s * (g.cells + 1) + j + 1) * 32 + b] = value;
                }
        }
    return out;
}

// A fill for images() that leaves the leading cells blank, as they are when a compact font is
// written filled.
std::byte none(std::size_t) { return std::byte{0}; }

// Only the two exact sizes are fonts; one byte less or more, or two compact fonts end to end, is
// refused. The bytes are all zero here, so nothing but the length can decide.
TEST(FontFile, TheSizeTellsTheArrangement)
{
    const struct {
        std::size_t size;
        std::optional<Arrangement> arrangement;
    } cases[] = {{0, {}},
                 {32, {}},
                 {11007, {}},
                 {11008, Arrangement::compact},
                 {11009, {}},
                 {11519, {}},
                 {11520, Arrangement::filled},
                 {11521, {}},
                 {22016, {}}};
    for (const auto& c : cases) {
        const std::vector<std::byte> bytes(c.size);
        const std::optional<Font> font = font_file::parse_font(bytes);
        ASSERT_EQ(font.has_value(), c.arrangement.has_value()) << c.size;
        if (font) {
            EXPECT_EQ(font->arrangement, *c.arrangement) << c.size;
        }
    }
}

TEST(FontFile, ACompactFontGoesOutInBothArrangements)
{
    const Images image = images(none);
    const std::optional<Font> font = font_file::parse_font(image.compact);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->arrangement, Arrangement::compact);
    EXPECT_TRUE(font_file::nonempty_leading_cells(*font).empty());
    EXPECT_EQ(font_file::arrangement_bytes(*font, Arrangement::compact), image.compact);
    EXPECT_EQ(font_file::arrangement_bytes(*font, Arrangement::filled), image.filled);

    // The filled bytes are jamopad's own, gathered from its write pieces.
    std::vector<std::byte> jamopad;
    // A second source for the filled bytes: the pieces are joined in the order given, so their
    // order is tested along with their content.
    for (const auto& piece : font_layout::filled_font_pieces(font->glyphs))
        jamopad.insert(jamopad.end(), piece.begin(), piece.end());
    EXPECT_EQ(font_file::arrangement_bytes(*font, Arrangement::filled), jamopad);
}

TEST(FontFile, AFilledFontKeepsItsLeadingCellsApart)
{
    // Sets 0, 7, 8 and 15 (first and last of the initial and final groups) lead with ink.
    const auto leading = [](std::size_t set) {
        // The fill holds the set's number, so leading cells that changed places would be noticed:
        // set 7 is filled with A7 and set 8 with A8.
        return set == 0 || set == 7 || set == 8 || set == 15 ? std::byte(0xA0 + set) : std::byte{0};
    };
    const Images image = images(leading);
    const std::optional<Font> font = font_file::parse_font(image.filled);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->arrangement, Arrangement::filled);
    EXPECT_EQ(font_file::nonempty_leading_cells(*font), (std::vector<std::size_t>{0, 7, 8, 15}));
    for (std::size_t set = 0; set < 16; ++set)
        for (const std::byte b : font->leading_cells[set]) ASSERT_EQ(b, leading(set)) << set;
    EXPECT_EQ(font_file::arrangement_bytes(*font, Arrangement::filled), image.filled);
    // The leading ink is in none of the compact bytes, which are the same as for a font without
    // any.
    EXPECT_EQ(font_file::arrangement_bytes(*font, Arrangement::compact), image.compact);

    // Through compact and back, the leading cells are empty again.
    const std::optional<Font> compact =
        font_file::parse_font(font_file::arrangement_bytes(*font, Arrangement::compact));
    ASSERT_TRUE(compact);
    EXPECT_EQ(font_file::arrangement_bytes(*compact, Arrangement::filled), images(none).filled);
}

class LoadFont : public testing::Test {
protected:
    // The random number keeps test processes that run at the same time out of each other's
    // directories. TearDown removes the directory with all that the test wrote.
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() /
                     ("jamofont-tests-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string file(const std::string& name, const std::vector<std::byte>& bytes)
    {
        const std::filesystem::path path = directory_ / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Binary mode keeps bytes equal to a line feed from
        // being translated on Windows.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    std::filesystem::path directory_;
};

TEST_F(LoadFont, ReadsEitherArrangement)
{
    const Images image = images(none);
    // Both rounds use the same file name, and opening it for writing empties it first, so nothing
    // of the first image is left.
    for (const auto& bytes : {image.compact, image.filled}) {
        std::string error;
        const std::optional<Font> font = font_file::load_font(file("font", bytes), error);
        ASSERT_TRUE(font) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(font_file::arrangement_bytes(*font, font->arrangement), bytes);
    }
}

TEST_F(LoadFont, RefusesWithOneLineNamingTheFile)
{
    // This path is never written, so opening it has to fail; the other cases write their files
    // while the table is being built.
    const std::string missing = (directory_ / "missing.hfn").string();
    const struct {
        std::string path, error;
    } cases[] = {
        {file("short", std::vector<std::byte>(1234)),
         "not a font of either arrangement: 1234 bytes (a font has 11008 or 11520)"},
        {file("empty", {}), "not a font of either arrangement: 0 bytes (a font has 11008 or 11520)"},
        {file("long", std::vector<std::byte>(11521)),
         "not a font of either arrangement: 11521 bytes (a font has 11008 or 11520)"},
        {missing, "can't open it: no such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(font_file::load_font(c.path, error));
        // The path comes first, then the reason. A wrong size is reported with the number of bytes
        // found, 0 for an empty file, which is thus told apart from a missing one.
        EXPECT_EQ(error, c.path + ": " + c.error);
    }
}

}  // namespace
