// The fit on real fonts: GNU Unifont as Debian installs it, whole and by
// its KS X 1001 syllables alone, two KS X 1001 fonts of Debian's, and the
// sample font's round trip.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <utility>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jamofont/formats/bdf_source.hpp"
#include "jamofont/model/bitmap.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/fit/font_fit.hpp"
#include "jamofont/files/font_file.hpp"
#include "jamofont/formats/hex_source.hpp"
#include "jamofont/fit/legibility.hpp"
#include "jamofont/fit/syllable_use.hpp"
#include "fit_checks.hpp"

namespace {

using composition::Glyph;
using composition::syllable_count;

constexpr const char* unifont_path = "/usr/share/unifont/unifont.hex";

std::unique_ptr<syllable_font::SyllableFont> unifont()
{
    std::ifstream file(unifont_path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    auto font = hex_source::read_hex(text.str(), unifont_path, error);
    EXPECT_TRUE(font) << error;
    return font ? std::make_unique<syllable_font::SyllableFont>(*font) : nullptr;
}

font_file::Font font_of(const font_layout::CompactFont& glyphs)
{
    font_file::Font font{};
    font.arrangement = font_file::Arrangement::compact;
    font.glyphs = glyphs;
    return font;
}

std::size_t differing(const Glyph& a, const Glyph& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += std::size_t(std::popcount(std::to_integer<unsigned>(a[i] ^ b[i])));
    return count;
}

// A glyph as 16 rows of 16 bits, the leftmost pixel the highest bit.
using Rows = std::array<std::uint16_t, 16>;

Rows rows_of(const Glyph& glyph)
{
    Rows rows{};
    for (std::size_t y = 0; y < 16; ++y)
        rows[y] = std::uint16_t(std::to_integer<unsigned>(glyph[2 * y]) << 8 |
                                std::to_integer<unsigned>(glyph[2 * y + 1]));
    return rows;
}

// Each pixel with its 8 neighbours.
Rows grown(const Rows& rows)
{
    Rows wide{}, out{};
    for (std::size_t y = 0; y < 16; ++y)
        wide[y] = std::uint16_t(rows[y] | rows[y] << 1 | rows[y] >> 1);
    for (std::size_t y = 0; y < 16; ++y)
        out[y] = std::uint16_t(wide[y] | (y > 0 ? wide[y - 1] : 0) | (y < 15 ? wide[y + 1] : 0));
    return out;
}

// How far a drawing is from a source glyph: first the pixels of either with
// none of the other within a pixel (a stroke moved by one costs nothing
// there), then the differing pixels.
std::pair<int, int> distance(const Rows& drawn, const Rows& drawn_grown, const Rows& glyph,
                             const Rows& glyph_grown)
{
    int far = 0, wrong = 0;
    for (std::size_t y = 0; y < 16; ++y) {
        far += std::popcount(unsigned(drawn[y] & ~glyph_grown[y] & 0xFFFF)) +
               std::popcount(unsigned(glyph[y] & ~drawn_grown[y] & 0xFFFF));
        wrong += std::popcount(unsigned(drawn[y] ^ glyph[y]));
    }
    return {far, wrong};
}

// The syllables that `made` composes nearer to another syllable's source
// glyph than to their own: those a reader may take for another.
std::size_t taken_for_others(const font_file::Font& made, const syllable_font::SyllableFont& source)
{
    std::vector<Rows> glyphs, glyphs_grown, drawn;
    for (std::size_t n = 0; n < syllable_count; ++n) {
        if (!source.present[n]) continue;
        glyphs.push_back(rows_of(source.glyphs[n]));
        glyphs_grown.push_back(grown(glyphs.back()));
        drawn.push_back(rows_of(composition::syllable_glyph(made, n)));
    }
    std::size_t taken = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Rows drawn_grown = grown(drawn[i]);
        const auto own = distance(drawn[i], drawn_grown, glyphs[i], glyphs_grown[i]);
        for (std::size_t j = 0; j < glyphs.size(); ++j)
            if (j != i && distance(drawn[i], drawn_grown, glyphs[j], glyphs_grown[j]) < own) {
                ++taken;
                break;
            }
    }
    return taken;
}

// The syllables of EUC-KR's rows 0xB0-0xC8, by iconv.
std::vector<bool> ks_x_1001_syllables()
{
    std::vector<bool> shown(syllable_count);
    const iconv_t to_ucs4 = iconv_open("UCS-4LE", "EUC-KR");
    EXPECT_NE(to_ucs4, iconv_t(-1));
    for (unsigned row = 0xB0; row <= 0xC8; ++row)
        for (unsigned column = 0xA1; column <= 0xFE; ++column) {
            char in[2] = {char(row), char(column)};
            unsigned char out[4] = {};
            char *from = in, *to = reinterpret_cast<char*>(out);
            std::size_t in_left = 2, out_left = 4;
            if (iconv(to_ucs4, &from, &in_left, &to, &out_left) == std::size_t(-1)) continue;
            const char32_t c = char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
            if (c >= composition::first_syllable && c <= composition::last_syllable)
                shown[c - composition::first_syllable] = true;
        }
    iconv_close(to_ucs4);
    return shown;
}

class FontFitQuality : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::ifstream(unifont_path)) GTEST_SKIP() << unifont_path << " is not installed";
    }
};

TEST_F(FontFitQuality, WholeUnifont)
{
    const auto source = unifont();
    ASSERT_TRUE(source);
    const font_fit::Fit fit = font_fit::fit_font(*source);
    EXPECT_EQ(fit.syllables, syllable_count);
    EXPECT_GE(fit.exact, 8990u);
    EXPECT_LE(fit.differing_pixels, 37851u);
    EXPECT_TRUE(fit.filled_in.empty());
    fit_checks::expect_clean(fit, *source);
    // Ink kept where the syllables draw it, give or take a pixel: a fit
    // that counts wrong pixels alone leaves 1,379 syllables nearer another.
    EXPECT_LE(taken_for_others(font_of(fit.glyphs), *source), 1340u);
}

TEST_F(FontFitQuality, UnifontByItsKsX1001SyllablesComposesTheOthers)
{
    const auto whole = unifont();
    ASSERT_TRUE(whole);
    const std::vector<bool> ks = ks_x_1001_syllables();
    auto source = std::make_unique<syllable_font::SyllableFont>(*whole);
    for (std::size_t n = 0; n < syllable_count; ++n) source->present[n] = ks[n];
    ASSERT_EQ(source->count(), 2350u);

    const font_fit::Fit fit = font_fit::fit_font(*source);
    EXPECT_EQ(fit.syllables, 2350u);
    fit_checks::expect_clean(fit, *source);
    // What the source shows of a jamo stands for the sets that show none of
    // it, moved by a pixel at most.
    EXPECT_GE(fit.filled_in.size(), 20u);
    EXPECT_LE(fit.filled_in.size(), 40u);
    const auto* cells = reinterpret_cast<const Glyph*>(&fit.glyphs);
    constexpr std::size_t base[] = {0, 152, 236}, per_set[] = {19, 21, 27};
    std::size_t moved = 0;
    for (const font_fit::FilledInCell& f : fit.filled_in) {
        EXPECT_NE(f.set, f.from_set);
        const bitmap::Bits filled = bitmap::bits_of(cells[base[f.group] + f.set * per_set[f.group] + f.jamo]),
                           from = bitmap::bits_of(cells[base[f.group] + f.from_set * per_set[f.group] + f.jamo]);
        bool copy = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) copy = copy || filled == bitmap::shifted(from, dx, dy);
        EXPECT_TRUE(copy) << f.group << " " << f.set << " " << f.jamo;
        moved += filled != from;
    }
    EXPECT_GT(moved, 0u);

    const font_file::Font made = font_of(fit.glyphs);
    std::size_t exact = 0, wrong = 0;
    for (std::size_t n = 0; n < syllable_count; ++n) {
        if (ks[n]) continue;
        const std::size_t d = differing(composition::syllable_glyph(made, n), whole->glyphs[n]);
        exact += d == 0, wrong += d;
    }
    EXPECT_GE(exact, 5930u);
    // 2.4% of their pixels, the aim (53,174 today: the strokes mended for
    // the syllables shown cost these a little).
    EXPECT_LE(wrong, 8822u * 256u * 240u / 10000u);
}

// KS X 1001 fonts as their users get them: a PCF font of Debian's, through
// pcf2bdf.  Nothing when the font or pcf2bdf is not installed.
std::unique_ptr<syllable_font::SyllableFont> pcf_font(const std::string& path)
{
    if (!std::ifstream(path)) return nullptr;
    FILE* pipe = popen(("pcf2bdf " + path + " 2>/dev/null").c_str(), "r");
    if (!pipe) return nullptr;
    std::string text;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    if (pclose(pipe) != 0 || text.empty()) return nullptr;
    std::string error;
    auto font = bdf_source::read_bdf(text, path, error);
    EXPECT_TRUE(font) << error;
    return font ? std::make_unique<syllable_font::SyllableFont>(*font) : nullptr;
}

TEST(FontFitOnKsX1001, SyllablesKeepWhatTellsThemApart)
{
    struct Case {
        const char* path;
        // Syllables composed nearer another's glyph: a fit for fewest
        // differing pixels leaves 1,097 of gulim16's 2,350 and 819 of hanglg16's.
        std::size_t taken_for_others;
        // Of the 63 syllables used most, those that may read as another
        // (5 of gulim16's before the fit mended misreadings by use).
        std::size_t most_used_misread;
    };
    const Case cases[] = {
        {"/usr/share/fonts/X11/75dpi/gulim16.pcf.gz", 830, 3},
        {"/usr/share/fonts/X11/misc/hanglg16.pcf.gz", 610, 1},
    };
    for (const Case& c : cases) {
        const auto source = pcf_font(c.path);
        if (!source) {
            std::printf("%s or pcf2bdf is not installed: not tried\n", c.path);
            continue;
        }
        const font_fit::Fit fit = font_fit::fit_font(*source);
        EXPECT_EQ(fit.syllables, 2350u) << c.path;
        fit_checks::expect_clean(fit, *source);
        EXPECT_LE(taken_for_others(font_of(fit.glyphs), *source), c.taken_for_others) << c.path;
        std::size_t misread = 0;
        for (const legibility::Misreading& m : legibility::misreadings(*source, font_of(fit.glyphs)))
            misread += syllable_use::weight(m.syllable) >= 6;
        EXPECT_LE(misread, c.most_used_misread) << c.path;
    }
}

// The font the project ships, taken apart from its own syllables.
TEST(FontFitRoundTrip, SampleFont)
{
    std::string error;
    const auto sample = font_file::load_font(JAMOPAD_SAMPLE_FONT, error);
    ASSERT_TRUE(sample) << error;
    auto source = std::make_unique<syllable_font::SyllableFont>();
    for (std::size_t n = 0; n < syllable_count; ++n) {
        source->present[n] = true;
        source->glyphs[n] = composition::syllable_glyph(*sample, n);
    }
    const font_fit::Fit fit = font_fit::fit_font(*source);
    EXPECT_EQ(fit.exact, syllable_count);
    const font_file::Font made = font_of(fit.glyphs);
    std::size_t otherwise = 0;
    for (std::size_t n = 0; n < syllable_count; ++n)
        otherwise += composition::syllable_glyph(made, n) != source->glyphs[n];
    EXPECT_EQ(otherwise, 0u);
    fit_checks::expect_clean(fit, *source);
}

}  // namespace
