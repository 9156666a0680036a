#include "jamofont/pictures/diff_picture.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "jamofont/model/composition.hpp"
#include "jamofont/pictures/drawing.hpp"
#include "jamofont/model/hex_text.hpp"
#include "jamofont/fit/legibility.hpp"

namespace diff_picture {
namespace {

using composition::Glyph;
using composition::glyph_height;
using composition::glyph_width;

// In font pixels, each drawn as scale x scale image pixels.
constexpr std::size_t scale = 4;
constexpr std::size_t per_row = 8;
constexpr std::size_t margin = 8, tile_gap = 6, glyph_gap = 2;
constexpr std::size_t digit_width = 3, digit_height = 5, label_gap = 2;
constexpr std::size_t tile_width = 2 * glyph_width + glyph_gap;
constexpr std::size_t tile_height = digit_height + label_gap + glyph_height;

using Colour = std::array<std::uint8_t, 3>;
constexpr Colour paper{255, 255, 255}, cell_ground{236, 236, 236}, ink{0, 0, 0},
    source_only{220, 0, 0}, font_only{0, 64, 255}, label_ink{96, 96, 96},
    misread_label_ink{160, 0, 0};

// 0-9, A-F and '>', three pixels wide: five rows of three bits, the
// leftmost high.
constexpr std::size_t arrow = 16;
constexpr std::array<std::array<std::uint8_t, digit_height>, 17> digits{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4},
    {4, 2, 1, 2, 4},
}};

class Picture {
public:
    Picture(std::size_t width, std::size_t height)
        : image_{width * scale, height * scale, {}}
    {
        for (std::size_t i = 0; i < image_.width * image_.height; ++i)
            image_.pixels.insert(image_.pixels.end(), paper.begin(), paper.end());
    }
    void put(std::size_t x, std::size_t y, const Colour& colour)
    {
        for (std::size_t dy = 0; dy < scale; ++dy)
            for (std::size_t dx = 0; dx < scale; ++dx)
                std::copy(colour.begin(), colour.end(),
                          image_.pixels.begin() +
                              static_cast<std::ptrdiff_t>(
                                  ((y * scale + dy) * image_.width + x * scale + dx) * 3));
    }
    // `own` is the glyph drawn, `other` the one it is compared with.
    void glyph(std::size_t left, std::size_t top, const Glyph& own, const Glyph& other,
               const Colour& own_only)
    {
        for (std::size_t y = 0; y < glyph_height; ++y)
            for (std::size_t x = 0; x < glyph_width; ++x)
                put(left + x, top + y,
                    !composition::pixel(own, x, y)  ? cell_ground
                    : composition::pixel(other, x, y) ? ink
                                                      : own_only);
    }
    void text(std::size_t left, std::size_t top, const std::string& hex_digits,
              const Colour& colour)
    {
        for (std::size_t i = 0; i < hex_digits.size(); ++i) {
            const char c = hex_digits[i];
            if (c == ' ') continue;
            const std::size_t value = c == '>'  ? arrow
                                      : c <= '9' ? std::size_t(c - '0')
                                                 : std::size_t(c - 'A' + 10);
            for (std::size_t y = 0; y < digit_height; ++y)
                for (std::size_t x = 0; x < digit_width; ++x)
                    if (digits[value][y] >> (digit_width - 1 - x) & 1)
                        put(left + i * (digit_width + 1) + x, top + y, colour);
        }
    }
    const drawing::RgbImage& image() const { return image_; }

private:
    drawing::RgbImage image_;
};

std::size_t differing_pixels(const Glyph& a, const Glyph& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += static_cast<std::size_t>(std::popcount(std::to_integer<unsigned>(a[i] ^ b[i])));
    return count;
}

}  // namespace

std::vector<Difference> worst_syllables(const syllable_font::SyllableFont& source,
                                        const font_file::Font& made, std::size_t limit)
{
    std::vector<Difference> differences;
    for (std::size_t i = 0; i < composition::syllable_count; ++i) {
        if (!source.present[i]) continue;
        const std::size_t pixels =
            differing_pixels(source.glyphs[i], composition::syllable_glyph(made, i));
        if (pixels > 0) differences.push_back({i, pixels});
    }
    // Stable: syllables that differ as much stay in code point order.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const Difference& a, const Difference& b) { return a.pixels > b.pixels; });
    if (differences.size() > limit) differences.resize(limit);
    return differences;
}

std::vector<Shown> shown_syllables(const syllable_font::SyllableFont& source,
                                   const font_file::Font& made)
{
    std::vector<Shown> shown;
    std::vector<bool> taken(composition::syllable_count);
    for (const legibility::Misreading& misread : legibility::misreadings(source, made)) {
        if (shown.size() == most_shown) return shown;
        const std::size_t pixels = differing_pixels(
            source.glyphs[misread.syllable], composition::syllable_glyph(made, misread.syllable));
        shown.push_back({misread.syllable, pixels, misread.taken_for});
        taken[misread.syllable] = true;
    }
    for (const Difference& difference : worst_syllables(source, made, composition::syllable_count)) {
        if (shown.size() == most_shown) break;
        if (!taken[difference.syllable]) shown.push_back({difference.syllable, difference.pixels, {}});
    }
    return shown;
}

std::vector<std::byte> diff_png(const syllable_font::SyllableFont& source,
                                const font_file::Font& made)
{
    const std::vector<Shown> worst = shown_syllables(source, made);
    if (worst.empty()) return {};
    const std::size_t columns = std::min(worst.size(), per_row);
    const std::size_t rows = (worst.size() + per_row - 1) / per_row;
    Picture picture(2 * margin + columns * tile_width + (columns - 1) * tile_gap,
                    2 * margin + rows * tile_height + (rows - 1) * tile_gap);
    for (std::size_t n = 0; n < worst.size(); ++n) {
        const std::size_t left = margin + (n % per_row) * (tile_width + tile_gap);
        const std::size_t top = margin + (n / per_row) * (tile_height + tile_gap);
        const Glyph& wanted = source.glyphs[worst[n].syllable];
        const Glyph composed = composition::syllable_glyph(made, worst[n].syllable);
        // The count in decimal digits, which the hex digits include.
        const char32_t code = composition::first_syllable + char32_t(worst[n].syllable);
        if (worst[n].taken_for)
            picture.text(left, top,
                         hex_text::hex_digits(code, 4) + ">" +
                             hex_text::hex_digits(composition::first_syllable +
                                                      char32_t(*worst[n].taken_for), 4),
                         misread_label_ink);
        else
            picture.text(left, top,
                         hex_text::hex_digits(code, 4) + " " + std::to_string(worst[n].pixels),
                         label_ink);
        const std::size_t glyph_top = top + digit_height + label_gap;
        picture.glyph(left, glyph_top, wanted, composed, source_only);
        picture.glyph(left + glyph_width + glyph_gap, glyph_top, composed, wanted, font_only);
    }
    return drawing::png_bytes(picture.image());
}

}  // namespace diff_picture
