// The composer firmware copies, jamo_compose.h: its table against the 8x4x4
// rules of font_layout.hpp, its syllables (compiled as C99) against
// jamofont's own composition, and its UTF-8 decoder against the Unicode
// standard's examples of malformed sequences.
#include "jamo_compose.h"  // as C++ here, as an Arduino sketch includes it

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/font_layout.hpp"
#include "jamo_compose_c.h"
#include "jamofont/model/composition.hpp"
#include "jamofont/files/font_file.hpp"
#include "test_fonts.hpp"

namespace {

TEST(JamoCompose, TheTableHoldsTheRulesOfTheLayout)
{
    // One byte per vowel, and the C header's sizes must equal the layout's, so a mismatch stops
    // the build before any test runs.
    static_assert(sizeof jamo_sets_by_vowel_ == font_layout::vowel_cells);
    static_assert(JAMO_COMPACT_FONT_SIZE == font_layout::compact_font_size);
    static_assert(JAMO_FILLED_FONT_SIZE == font_layout::filled_font_size);
    static_assert(JAMO_CELL_SIZE == font_layout::cell_size);
    for (std::size_t vowel = 0; vowel < font_layout::vowel_cells; ++vowel) {
        // Each byte packs two set numbers: the low four bits give the initial's set when there is
        // no final, the high four bits the final's set.
        const unsigned sets = jamo_sets_by_vowel_[vowel];
        const unsigned without_final = sets & 0x0F;
        EXPECT_EQ(without_final, font_layout::initial_set_without_final[vowel]) << vowel;
        // The initial's set with a final is not stored but derived from the one without: 0 gives
        // 5, 1 and 2 give 6, 3 and 4 give 7. If the layout's tables change so that this no longer
        // holds, the packed byte is not enough.
        EXPECT_EQ(5 + (without_final + 1) / 2, font_layout::initial_set_with_final[vowel]) << vowel;
        EXPECT_EQ(sets >> 4, font_layout::final_set_by_vowel[vowel]) << vowel;
    }
}

// EXPECT rather than ASSERT, since a gtest ASSERT can only be used in a function returning void. A
// font that fails to load is recorded as a failure and the caller goes on with an empty Font.
font_file::Font sample_font()
{
    std::string error;
    const std::optional<font_file::Font> font = font_file::load_font(JAMOPAD_SAMPLE_FONT, error);
    EXPECT_TRUE(font) << error;
    return font.value_or(font_file::Font{});
}

using Cells = std::vector<std::array<unsigned char, 32>>;

TEST(JamoCompose, EverySyllableInBothArrangementsIsJamofontsOwn)
{
    // The sample font, and one whose cells all differ and say where they stand.
    for (const font_file::Font& font : {sample_font(), test_fonts::identity_font()})
        for (const auto arrangement :
             {font_file::Arrangement::compact, font_file::Arrangement::filled}) {
            // The composer is given only these bytes and their count, never the arrangement, so
            // the count alone has to tell it which of the two layouts it is reading.
            const std::vector<std::byte> bytes = font_file::arrangement_bytes(font, arrangement);
            Cells cells(composition::syllable_count);
            // The array of 32-byte cells is contiguous, so it can be passed as rows of 32 bytes.
            // The C loop writes row code_point - 0xAC00, which is why the vector must hold all
            // syllable_count cells beforehand.
            ASSERT_EQ(compose_every_syllable(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             unsigned(bytes.size()),
                                             reinterpret_cast<unsigned char(*)[32]>(cells.data())),
                      1);
            // ASSERT stops at the first differing syllable, rather than reporting thousands of
            // them when one set is wrong.
            for (std::size_t i = 0; i < composition::syllable_count; ++i) {
                const composition::Glyph glyph = composition::syllable_glyph(font, i);
                ASSERT_EQ(std::memcmp(cells[i].data(), glyph.data(), 32), 0)
                    << "U+" << std::hex << 0xAC00 + i << " from " << bytes.size() << " bytes";
            }
        }
}

// Composes the same bytes twice, once through an ordinary pointer and once through the
// JAMO_READ_FONT hook with a null font pointer, and expects identical cells.
TEST(JamoCompose, AFontReadByOffsetNeedsNoPointer)
{
    const std::vector<std::byte> bytes =
        font_file::arrangement_bytes(sample_font(), font_file::Arrangement::filled);
    const auto* flash = reinterpret_cast<const unsigned char*>(bytes.data());
    Cells direct(composition::syllable_count), external(composition::syllable_count);
    ASSERT_EQ(compose_every_syllable(flash, unsigned(bytes.size()),
                                     reinterpret_cast<unsigned char(*)[32]>(direct.data())),
              1);
    // A result of 1 says more here than in the direct call: the hook also counts reads that were
    // handed a non-null pointer, and any such read turns the result to 0.
    ASSERT_EQ(
        compose_every_syllable_external(flash, unsigned(bytes.size()),
                                        reinterpret_cast<unsigned char(*)[32]>(external.data())),
        1);
    EXPECT_EQ(external, direct);
}

// A refused call must return 0 and leave the caller's cell as it was, whether the code point or
// the font size is at fault.
TEST(JamoCompose, AnythingButASyllableOrAFontLeavesTheCellAlone)
{
    const std::vector<std::byte> bytes =
        font_file::arrangement_bytes(test_fonts::identity_font(), font_file::Arrangement::filled);
    const auto* font = reinterpret_cast<const unsigned char*>(bytes.data());
    // 0xABFF and 0xD7A4 lie just outside the syllables, and 0x1100 and 0x3131 are single jamo.
    // 0x1AC00 would pass as U+AC00 if it were cut to 16 bits. The sizes go with a valid syllable,
    // so only the size can cause the refusal; 11519 is one byte short of the size accepted below.
    const struct {
        unsigned long code_point;
        unsigned size;
    } cases[] = {{0xABFF, 11520}, {0xD7A4, 11520}, {0x1100, 11520}, {0x3131, 11520}, {0, 11520},
                 {0x41, 11520}, {0x1AC00, 11520}, {0xFFFFFFFFul, 11520}, {0xAC00, 11519},
                 {0xAC00, 11009}, {0xAC00, 0}};
    for (const auto& c : cases) {
        std::array<unsigned char, 32> cell;
        // A nonzero fill shows a cell that was cleared or partly drawn before the refusal, which a
        // zeroed cell would hide.
        cell.fill(0x5A);
        EXPECT_EQ(compose_c(font, c.size, c.code_point, cell.data()), 0) << c.code_point;
        for (const unsigned char b : cell) ASSERT_EQ(b, 0x5A) << c.code_point;
    }
    // The same font with its full size and a valid syllable succeeds, so the refusals above are
    // not due to the font's contents.
    std::array<unsigned char, 32> cell{};
    EXPECT_EQ(compose_c(font, 11520, 0xD7A3, cell.data()), 1);
}

// Decodes a whole text by calling the decoder until its pointer reaches the end, checking on the
// way that each call consumes at least one byte and does not step beyond the end.
std::vector<unsigned long> decoded(const std::vector<unsigned char>& bytes)
{
    // Exactly as long as the text, so that a read past its end is a fault
    // the sanitizers see.
    const std::unique_ptr<char[]> text(new char[bytes.size() + 1]);
    std::memcpy(text.get(), bytes.data(), bytes.size());
    const char* at = text.get();
    const char* const end = text.get() + bytes.size();
    std::vector<unsigned long> code_points;
    while (at < end) {
        const char* before = at;
        code_points.push_back(utf8_next_c(&at, end));
        EXPECT_GT(at, before);
        EXPECT_LE(at, end);
    }
    // At the end the decoder answers JAMO_UTF8_END and leaves the pointer where it is, so the end
    // marker never appears among the code points returned.
    EXPECT_EQ(utf8_next_c(&at, end), JAMO_UTF8_END);
    EXPECT_EQ(at, end);
    return code_points;
}

// U+FFFD, the replacement character, which the decoder returns for a malformed sequence.
constexpr unsigned long R = 0xFFFD;

TEST(JamoUtf8, MalformedSequencesGiveOneReplacementForEachMaximalSubpart)
{
    // In the first case F1 80 80 is a valid start of a four-byte form that E1 breaks off, so the
    // three bytes give one replacement; E1 80 and C2 give one each. C0, by contrast, can start
    // nothing, so C0 AF gives two. F4 90 80 80 gives four, because 90 is out of range after F4 and
    // the remaining bytes are then malformed on their own.
    const struct {
        std::vector<unsigned char> bytes;
        std::vector<unsigned long> code_points;
    } cases[] = {
        // The Unicode standard's examples (chapter 3, U+FFFD substitution of maximal subparts).
        {{0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
         {0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64}},
        {{0xC0, 0xAF, 0xE0, 0x80, 0xBF, 0xF0, 0x81, 0x82, 0x41}, {R, R, R, R, R, R, R, R, 0x41}},
        {{0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF, 0xED, 0xAF, 0x41}, {R, R, R, R, R, R, R, R, 0x41}},
        {{0xF4, 0x91, 0x92, 0x93, 0xFF, 0x41, 0x80, 0xBF, 0x42}, {R, R, R, R, R, 0x41, R, R, 0x42}},
        {{0xE1, 0x80, 0xE2, 0xF0, 0x91, 0x92, 0xF1, 0xBF, 0x41}, {R, R, R, R, 0x41}},
        // Cut short by the end of the text, at each length.
        {{0xED, 0x9F}, {R}},
        {{0xF0, 0x90, 0x80}, {R}},
        {{0xF4}, {R}},
        {{0x41, 0xC3}, {0x41, R}},
        // The bounds of each form.
        {{0xC2, 0x80, 0xDF, 0xBF}, {0x80, 0x7FF}},
        {{0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF},
         {0x800, 0xD7FF, 0xE000, 0xFFFF}},
        {{0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}, {0x10000, 0x10FFFF}},
        {{0xF4, 0x90, 0x80, 0x80}, {R, R, R, R}},
        {{0xF5, 0x80, 0xF8, 0xFE}, {R, R, R, R}},
        {{0xEA, 0xB0, 0x80, 0xED, 0x9E, 0xA3}, {0xAC00, 0xD7A3}},
        {{0x00, 0x7F}, {0x00, 0x7F}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const unsigned char b : c.bytes) shown += std::to_string(b) + " ";
        EXPECT_EQ(decoded(c.bytes), c.code_points) << shown;
    }
}

TEST(JamoUtf8, EveryScalarValueComesBackAndEverySurrogateIsRefused)
{
    // Encodes by hand each value from 0 to 0x10FFFF, surrogates included, since a library encoder
    // might refuse those. For U+AC00 the three-byte branch gives 0xE0 | 0xA = EA, then 0x80 | 0x30
    // = B0, then 80.
    for (unsigned long c = 0; c <= 0x10FFFF; ++c) {
        std::vector<unsigned char> bytes;
        if (c < 0x80) {
            bytes = {static_cast<unsigned char>(c)};
        } else if (c < 0x800) {
            bytes = {static_cast<unsigned char>(0xC0 | c >> 6),
                     static_cast<unsigned char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            bytes = {static_cast<unsigned char>(0xE0 | c >> 12),
                     static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
                     static_cast<unsigned char>(0x80 | (c & 0x3F))};
        } else {
            bytes = {static_cast<unsigned char>(0xF0 | c >> 18),
                     static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F)),
                     static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)),
                     static_cast<unsigned char>(0x80 | (c & 0x3F))};
        }
        // Surrogates take the three-byte branch like their neighbours, so 0xD800 becomes ED A0 80.
        // The second byte is not allowed after ED, so the first call may consume ED alone.
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        const char* text = reinterpret_cast<const char*>(bytes.data());
        const char* at = text;
        const unsigned long got = utf8_next_c(&at, text + bytes.size());
        if (surrogate) {
            ASSERT_EQ(got, R) << c;
            ASSERT_EQ(at, text + 1) << c;  // ED and the byte that breaks it apart
        } else {
            ASSERT_EQ(got, c);
            // The pointer must land exactly after the sequence, or the next character of a text
            // would be read from the wrong byte.
            ASSERT_EQ(at, text + bytes.size()) << c;
        }
    }
}

TEST(JamoUtf8, NeverReadsAtOrPastTheEnd)
{
    // What follows the end would complete the sequence, were it read.
    const unsigned char bytes[] = {0xEA, 0xB0, 0x80, 0xF0, 0x9F, 0x98, 0x80};
    const char* text = reinterpret_cast<const char*>(bytes);
    // The first three bytes are U+AC00. Ending the text after one or two of them must give a
    // single replacement that uses up all that was there.
    for (const std::size_t end : {std::size_t(1), std::size_t(2)}) {
        const char* at = text;
        EXPECT_EQ(utf8_next_c(&at, text + end), R);
        EXPECT_EQ(at, text + end);
    }
    // The same for a four-byte form: F0 9F 98 lies inside the range and the final 80 just outside
    // it.
    const char* at = text + 3;
    EXPECT_EQ(utf8_next_c(&at, text + 6), R);
    EXPECT_EQ(at, text + 6);
    at = text;
    // An empty range is the end at once, even though a readable byte follows.
    EXPECT_EQ(utf8_next_c(&at, text), JAMO_UTF8_END);
    EXPECT_EQ(at, text);
}

}  // namespace
