/*
 * Turns UTF-8 text into lines of 16x16 glyphs by ORing together cells of an 8x4x4 font.
 * compose_text walks the bytes, gathers conjoining jamo into syllables and hands each result to a
 * Composer, which holds the growing lines and the warnings. A syllable passes through
 * syllable_cells, which picks its cells, and cell_glyph, which finds each of them in the font; a
 * conjoining jamo alone skips that choice. Functions that take jamo numbers or indexes don't check
 * them, so callers must keep to the header's ranges.
 */
#include "jamofont/model/composition.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "common/visible_text.hpp"
#include "jamofont/model/hex_text.hpp"

namespace composition {
namespace {

using font_layout::final_cells;
using font_layout::initial_cells;
using font_layout::vowel_cells;

// Adds a cell's ink to a glyph. Ink already there stays, so a syllable's cells can be added in any
// order.
Glyph& operator|=(Glyph& glyph, const Glyph& cell)
{
    for (std::size_t i = 0; i < glyph.size(); ++i) glyph[i] |= cell[i];
    return glyph;
}

// The jamo's number in its class, or nothing when it is not of that class.
std::optional<std::size_t> jamo_index(char32_t c, char32_t first, std::size_t count)
{
    // For vowels, 21 from U+1161, U+1175 gives 20 and U+1176 gives nothing.
    if (c < first || c - first >= count) return std::nullopt;
    return c - first;
}
std::optional<std::size_t> initial_of(char32_t c)
{
    return jamo_index(c, first_initial, initial_cells);
}
std::optional<std::size_t> vowel_of(char32_t c)
{
    return jamo_index(c, first_vowel, vowel_cells);
}
// Finals are numbered from 1, 0 standing for none.
std::optional<std::size_t> final_of(char32_t c)
{
    // U+11A8 has index 0 and number 1, U+11C2 index 26 and number 27. Whoever goes on to the
    // font's final cells must take the 1 off again.
    const std::optional<std::size_t> index = jamo_index(c, first_final, final_cells);
    return index ? std::optional(*index + 1) : std::nullopt;
}

using visible_text::decode;
using visible_text::Decoded;

using hex_text::hex_digits;

// `at` must be where the character starts, not where decoding went on to, as the quoted bytes are
// copied from there.
std::string no_glyph_warning(std::string_view text, const Decoded& decoded, std::size_t at)
{
    std::string warning = "no glyph for U+" + hex_digits(decoded.character, 4);
    // What would hide, join, move or reorder the text around it in a
    // terminal is named by its number alone.
    if (visible_text::shown_in_quotes(decoded.character))
        warning += " '" + std::string(text.substr(at, decoded.length)) + "'";
    return warning;
}

// Builds the lines and warns of each unknown character once.
class Composer {
public:
    void add(const Glyph& glyph) { lines_.back().push_back({TextCell::Kind::glyph, glyph}); }
    void add_space() { lines_.back().push_back({TextCell::Kind::space, {}}); }
    void new_line() { lines_.emplace_back(); }
    void add_unknown(std::string_view text, const Decoded& decoded, std::size_t at)
    {
        lines_.back().push_back({TextCell::Kind::unknown, {}});
        // Bad bytes and characters are remembered apart, since byte 0xE9 and U+00E9 have the same
        // number but each deserve a warning. The unknown cell above is added at every occurrence,
        // the warning at the first.
        if (decoded.invalid) {
            if (bad_bytes_seen_[decoded.character]) return;
            bad_bytes_seen_[decoded.character] = true;
            warnings_.push_back("invalid UTF-8 byte 0x" + hex_digits(decoded.character, 2));
        } else if (characters_seen_.insert(decoded.character).second) {
            warnings_.push_back(no_glyph_warning(text, decoded, at));
        }
    }
    // Moves the lines and warnings out, so it can be called only on a Composer that is given up.
    ComposedText result() && { return {std::move(lines_), std::move(warnings_)}; }

private:
    // Starts with one empty line: the add functions write to lines_.back(), and empty text still
    // yields a line.
    std::vector<TextLine> lines_{TextLine{}};
    std::vector<std::string> warnings_;
    std::set<char32_t> characters_seen_;
    std::array<bool, 256> bad_bytes_seen_{};
};

}  // namespace

bool pixel(const Glyph& glyph, std::size_t x, std::size_t y)
{
    // Both coordinates must be below 16. For x = 10, y = 3 this reads byte 7, and the shift by 5
    // brings the pixel to the lowest bit.
    const auto byte = std::to_integer<unsigned>(glyph[2 * y + x / 8]);
    return (byte >> (7 - x % 8) & 1) != 0;
}

std::string utf8_text(char32_t c)
{
    // The three-byte form: U+AC00 becomes EA B0 80. Outside U+0800-U+FFFF the result would not be
    // valid UTF-8 for the character.
    return {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
}

const Glyph& cell_glyph(const font_file::Font& font, const Cell& cell)
{
    // The reference returned points into `font`, which must outlive its use.
    switch (cell.group) {
        case Group::initial:
            return font.glyphs.initial_consonants[cell.set][cell.index];
        case Group::vowel:
            return font.glyphs.vowels[cell.set][cell.index];
        case Group::final_consonant:
            break;
    }
    return font.glyphs.final_consonants[cell.set][cell.index];
}

SyllableCells syllable_cells(std::size_t initial, std::size_t vowel, std::size_t final_consonant)
{
    const bool has_final = final_consonant != 0;
    // The sets depend on whether there is a final, not on which one it is.
    const font_layout::SetChoice sets = font_layout::choose_sets(initial, vowel, has_final);
    SyllableCells cells{{Cell{Group::initial, sets.initial_set, initial},
                         Cell{Group::vowel, sets.vowel_set, vowel}},
                        2};
    // Without a final the third cell stays zeroed, which would name a real initial cell, so
    // readers must stop at `count`.
    if (has_final)
        cells.cells[cells.count++] = {Group::final_consonant, sets.final_set, final_consonant - 1};
    return cells;
}

SyllableCells syllable_cells(std::size_t index)
{
    // 한, U+D55C, is index 10588 = 18 x 588 + 0 x 28 + 4: initial 18, vowel 0, final 4, the last
    // being cell 3 of its group.
    const Jamo jamo = jamo_of(index);
    return syllable_cells(jamo.initial, jamo.vowel, jamo.final_consonant);
}

std::optional<Cell> compatibility_jamo_cell(char32_t c)
{
    // By consonant from U+3131: its number as an initial, else as a final
    // (from 1), which a cluster alone is.
    struct Consonant {
        std::int8_t initial, final_consonant;
    };
    // -1 marks a class the letter does not belong to; each entry has at least one number that is
    // not -1.
    static constexpr std::array<Consonant, 30> consonants{
        {{0, 1},   {1, 2},   {-1, 3},  {2, 4},   {-1, 5},  {-1, 6},  {3, 7},   {4, -1},
         {5, 8},   {-1, 9},  {-1, 10}, {-1, 11}, {-1, 12}, {-1, 13}, {-1, 14}, {-1, 15},
         {6, 16},  {7, 17},  {8, -1},  {-1, 18}, {9, 19},  {10, 20}, {11, 21}, {12, 22},
         {13, -1}, {14, 23}, {15, 24}, {16, 25}, {17, 26}, {18, 27}}};
    constexpr std::size_t vowel_a = 0, initial_ieung = 11;
    // 30 consonants and 21 vowels fill the 51 code points without a gap, so what is left after the
    // consonants is the vowel's number: U+314F is at 30, vowel 0.
    static_assert(first_compatibility_jamo + consonants.size() + vowel_cells ==
                  last_compatibility_jamo + 1);
    if (c < first_compatibility_jamo || c > last_compatibility_jamo) return std::nullopt;
    const std::size_t at = c - first_compatibility_jamo;
    if (at >= consonants.size()) {
        const std::size_t vowel = at - consonants.size();
        return syllable_cells(initial_ieung, vowel, 0).cells[1];
    }
    const Consonant consonant = consonants[at];
    // The initial is tried first, so a letter that is both, such as U+3134 with {2, 4}, is drawn
    // as an initial.
    if (consonant.initial >= 0)
        return syllable_cells(std::size_t(consonant.initial), vowel_a, 0).cells[0];
    // The final is not 0 here, so the third cell is filled. U+3133 has final 3 and gets cell 2 of
    // the final group.
    return syllable_cells(0, vowel_a, std::size_t(consonant.final_consonant)).cells[2];
}

Glyph compose_syllable(const font_file::Font& font, std::size_t initial, std::size_t vowel,
                       std::size_t final_consonant)
{
    const SyllableCells cells = syllable_cells(initial, vowel, final_consonant);
    // Must start empty, because the OR only ever adds ink.
    Glyph glyph{};
    for (std::size_t i = 0; i < cells.count; ++i) glyph |= cell_glyph(font, cells.cells[i]);
    return glyph;
}

Glyph syllable_glyph(const font_file::Font& font, std::size_t index)
{
    const SyllableCells cells = syllable_cells(index);
    Glyph glyph{};
    for (std::size_t i = 0; i < cells.count; ++i) glyph |= cell_glyph(font, cells.cells[i]);
    return glyph;
}

// Leaves `glyph` untouched when it returns false.
bool jamo_glyph(const font_file::Font& font, char32_t jamo, Glyph& glyph)
{
    if (const auto initial = initial_of(jamo))
        glyph = font.glyphs.initial_consonants[0][*initial];
    else if (const auto vowel = vowel_of(jamo))
        glyph = font.glyphs.vowels[0][*vowel];
    else if (const auto final_consonant = final_of(jamo))
        glyph = font.glyphs.final_consonants[0][*final_consonant - 1];
    else
        return false;
    return true;
}

ComposedText compose_text(const font_file::Font& font, std::string_view utf8)
{
    Composer composer;
    std::size_t at = 0;
    // The character at `at`, when it is a valid one.
    const auto peek = [&]() -> std::optional<Decoded> {
        // An invalid byte ends a sequence without being consumed; the main loop then meets it and
        // reports it.
        if (at >= utf8.size()) return std::nullopt;
        const Decoded next = decode(utf8, at);
        return next.invalid ? std::nullopt : std::optional(next);
    };
    // Takes the next character when it is a final consonant.
    const auto take_final = [&]() -> std::size_t {
        const std::optional<Decoded> next = peek();
        const std::optional<std::size_t> final_consonant =
            next ? final_of(next->character) : std::nullopt;
        // 0 serves both callers: it is "no final" to compose_syllable and adds nothing to a
        // syllable's index.
        if (!final_consonant) return 0;
        at += next->length;
        return *final_consonant;
    };

    while (at < utf8.size()) {
        const std::size_t start = at;
        const Decoded decoded = decode(utf8, at);
        at += decoded.length;
        const char32_t c = decoded.character;
        Glyph glyph;
        if (decoded.invalid) {
            composer.add_unknown(utf8, decoded, start);
        } else if (c == '\n') {
            composer.new_line();
        } else if (c == '\r' && at < utf8.size() && utf8[at] == '\n') {
            // Steps over the line feed too, so CR LF makes one new line. A carriage return alone
            // ends up among the unknown characters.
            ++at;
            composer.new_line();
        } else if (c == ' ') {
            composer.add_space();
        } else if (c >= first_syllable && c <= last_syllable) {
            // Finals count fastest, so adding the final's number is enough: 가, index 0, followed
            // by final 4 is 간, index 4.
            std::size_t index = c - first_syllable;
            // A syllable without a final and a conjoining final are,
            // by canonical equivalence, the syllable with that final.
            if (jamo_of(index).final_consonant == 0) index += take_final();
            composer.add(syllable_glyph(font, index));
        } else if (const auto initial = initial_of(c)) {
            const std::optional<Decoded> next = peek();
            const std::optional<std::size_t> vowel =
                next ? vowel_of(next->character) : std::nullopt;
            if (vowel) {
                // The vowel must be passed before take_final runs, as that looks at whatever
                // stands at `at`.
                at += next->length;
                composer.add(compose_syllable(font, *initial, *vowel, take_final()));
            } else {
                // Can't fail, since c is known to be an initial.
                jamo_glyph(font, c, glyph);
                composer.add(glyph);
            }
        } else if (jamo_glyph(font, c, glyph)) {
            // Reached by vowels and finals that no syllable before them took up.
            composer.add(glyph);
        } else {
            composer.add_unknown(utf8, decoded, start);
        }
    }
    return std::move(composer).result();
}

}  // namespace composition
