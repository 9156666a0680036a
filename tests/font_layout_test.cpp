/*
 * Checks how a compact font's bytes map onto the filled arrangement, where each set of cells gains
 * an empty cell ahead of its first. The expected offsets are written out as plain numbers, so they
 * don't depend on the layout code being tested. Two of the tests number the font's bytes, have its
 * pieces joined into one buffer and compare cells by offset; another fills the font with ones, so
 * that only the empty cells may hold zeros. The read pieces are checked by address within the font
 * itself.
 */
#include "common/font_layout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace font_layout;

// A compact font whose every byte tells where it came from.
CompactFont numbered_font()
{
    CompactFont font;
    const auto bytes = std::as_writable_bytes(std::span(&font, 1));
    // Multiplying by 7 alone would repeat every 256 bytes, which is every eight cells; adding i /
    // 251 shifts the later bytes, so byte 0 holds 0 and byte 256 holds 1.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(i * 7 + i / 251);
    return font;
}

std::vector<std::byte> gathered(const WritePieces& pieces)
{
    std::vector<std::byte> out;
    for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST(FontLayout, ReadPiecesAreTheGroupsBackToBack)
{
    CompactFont font;
    const ReadPieces pieces = compact_font_pieces(font);
    // Sets times cells times 32 bytes: 8 * 19, 4 * 21 and 4 * 27 cells.
    const std::size_t sizes[] = {4864, 2688, 3456};
    const std::byte* next = reinterpret_cast<const std::byte*>(&font);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].data(), next);
        EXPECT_EQ(pieces[i].size(), sizes[i]);
        next += pieces[i].size();
    }
}

TEST(FontLayout, EveryCellLandsWhereTheFilledArrangementPutsIt)
{
    const CompactFont font = numbered_font();
    const auto compact = std::as_bytes(std::span(&font, 1));
    const std::vector<std::byte> filled = gathered(filled_font_pieces(font));
    ASSERT_EQ(filled.size(), filled_font_size);

    struct Group {
        std::size_t sets, cells, compact_offset, filled_offset;
    };
    const Group groups[] = {{8, 19, 0, 0}, {4, 21, 4864, 5120}, {4, 27, 7552, 7936}};
    std::vector<bool> covered(filled_font_size);
    for (const Group& g : groups) {
        for (std::size_t s = 0; s < g.sets; ++s) {
            // One cell more per set than in the compact font: vowel set 1 starts at 5120 + 22 * 32
            // = 5824.
            const std::size_t empty_at = g.filled_offset + s * (g.cells + 1) * cell_size;
            for (std::size_t b = 0; b < cell_size; ++b) {
                EXPECT_EQ(filled[empty_at + b], std::byte{0}) << empty_at;
                covered[empty_at + b] = true;
            }
            for (std::size_t j = 0; j < g.cells; ++j) {
                const std::size_t from = g.compact_offset + (s * g.cells + j) * cell_size;
                // The last + 1 steps over the set's own empty cell: initial set 1, cell 0 goes
                // from 608 to 672.
                const std::size_t to = g.filled_offset + (s * (g.cells + 1) + j + 1) * cell_size;
                for (std::size_t b = 0; b < cell_size; ++b) {
                    ASSERT_EQ(filled[to + b], compact[from + b]) << from << " -> " << to;
                    covered[to + b] = true;
                }
            }
        }
    }
    // Every byte must have been compared above, either as empty or as copied, so a gap between
    // groups can't go unnoticed.
    EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0);
}

TEST(FontLayout, AllOnesKeepsZeroOnlyInTheSixteenEmptyCells)
{
    CompactFont font;
    std::ranges::fill(std::as_writable_bytes(std::span(&font, 1)), std::byte{0xFF});
    const std::vector<std::byte> filled = gathered(filled_font_pieces(font));
    const std::size_t empty_cells[] = {0,    640,  1280, 1920, 2560, 3200, 3840, 4480,
                                       5120, 5824, 6528, 7232, 7936, 8832, 9728, 10624};
    std::vector<std::byte> expected(filled_font_size, std::byte{0xFF});
    for (std::size_t at : empty_cells)
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), cell_size, std::byte{0});
    EXPECT_EQ(filled, expected);
}

TEST(FontLayout, FirstAndLastCellsOfEachGroupMove)
{
    const CompactFont font = numbered_font();
    const auto compact = std::as_bytes(std::span(&font, 1));
    const std::vector<std::byte> filled = gathered(filled_font_pieces(font));
    // The shift grows with the empty cells passed so far: 1, 9, 13 and finally all 16, or 512
    // bytes.
    const std::pair<std::size_t, std::size_t> moves[] = {
        {0, 32}, {4864, 5152}, {7552, 7968}, {10976, 11488}};
    for (auto [from, to] : moves)
        EXPECT_TRUE(std::equal(compact.begin() + from, compact.begin() + from + cell_size,
                               filled.begin() + static_cast<std::ptrdiff_t>(to)))
            << from << " -> " << to;
}

}  // namespace
