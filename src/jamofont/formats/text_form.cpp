/*
 * Writes a jamo font as readable text and reads it back. places lists the blocks of an arrangement
 * in file order and cell_at finds the storage of each, for both directions; label writes the line
 * that parse_label takes apart. The writer goes straight down the list. The reader takes blocks in
 * any order, notes the line each was read at, and refuses repeats at once and absent blocks at the
 * end. Its errors give the text's name, the line and the reason.
 */
#include "jamofont/formats/text_form.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "common/visible_text.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/model/hex_text.hpp"
#include "jamofont/formats/text_lines.hpp"

namespace text_form {
namespace {

using composition::glyph_height;
using composition::glyph_width;
using font_layout::GlyphCell;

constexpr std::string_view compact_first_line = "jamofont text font, compact";
constexpr std::string_view filled_first_line = "jamofont text font, filled";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// Both blanks are read, but only '-' is written, so a font read with '.' comes out with '-'.
constexpr char ink = '#', blank = '-', other_blank = '.';

// A kind of jamo and the shape of its cells: `sets` variants, each with `cells` jamo.
struct Group {
    std::string_view name;
    std::size_t sets, cells;
    // The jamo of cell 0. The others follow by code point, so cell c is first_jamo + c.
    char32_t first_jamo;
};
// The order is fixed: Place::group indexes this table, cell_at branches on the same numbers, and
// the file's blocks follow it.
constexpr std::array<Group, 3> groups{{
    {"initial", font_layout::initial_sets, font_layout::initial_cells, composition::first_initial},
    {"vowel", font_layout::vowel_sets, font_layout::vowel_cells, composition::first_vowel},
    {"final", font_layout::final_sets, font_layout::final_cells, composition::first_final},
}};
// The set number of each group's set 0, counting over all three groups.
constexpr std::array<std::size_t, 3> first_set_of_group{
    0, font_layout::initial_sets, font_layout::initial_sets + font_layout::vowel_sets};

// The largest size_t, which can't be mistaken for the index of a jamo's cell.
constexpr std::size_t leading = static_cast<std::size_t>(-1);

// One block: a jamo's cell, or with `cell` leading a set's leading cell.
struct Place {
    std::size_t group, set, cell;
};

// The cell of `font` (const or not) at `place`.
template <typename AnyFont>
auto& cell_at(AnyFont& font, const Place& place)
{
    // The leading cells of all groups lie in one row: set 1 of the vowels is at initial_sets + 1.
    if (place.cell == leading)
        return font.leading_cells[first_set_of_group[place.group] + place.set];
    if (place.group == 0) return font.glyphs.initial_consonants[place.set][place.cell];
    if (place.group == 1) return font.glyphs.vowels[place.set][place.cell];
    return font.glyphs.final_consonants[place.set][place.cell];
}

// Every block of an arrangement, in the order of its file.
std::vector<Place> places(font_file::Arrangement arrangement)
{
    std::vector<Place> all;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t s = 0; s < groups[g].sets; ++s) {
            // Only a filled font has leading blocks, each ahead of its set's jamo. The reader's
            // idea of a complete font comes from this list too.
            if (arrangement == font_file::Arrangement::filled) all.push_back({g, s, leading});
            for (std::size_t c = 0; c < groups[g].cells; ++c) all.push_back({g, s, c});
        }
    return all;
}

std::string utf8(char32_t c)
{
    return composition::utf8_text(c);
}

std::string code_point(char32_t c)
{
    return "U+" + hex_text::hex_digits(c, 4);
}

std::string label(const Place& place)
{
    // Gives "initial 0 leading" or "initial 0 U+1100" and the jamo itself. parse_label must accept
    // whatever this writes.
    std::string text = std::string(group_name(place.group)) + " " + std::to_string(place.set) + " ";
    if (place.cell == leading) return text + "leading";
    return text + jamo_name(place.group, place.cell);
}

// A line without its line end and any trailing blanks.
std::string_view trimmed(std::string_view line)
{
    // Blanks at the front stay, so an indented row of pixels is not taken for a row.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> words_of(std::string_view line)
{
    // The words are views into `line` and last no longer than its text. Runs of blanks yield no
    // empty words.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool is_pixel(char c)
{
    return c == ink || c == blank || c == other_blank;
}

bool is_row_of_pixels(std::string_view line)
{
    if (line.size() != glyph_width) return false;
    for (const char c : line)
        if (!is_pixel(c)) return false;
    return true;
}

// A whole decimal number below `limit`, written without sign or leading zero.
std::optional<std::size_t> number_below(std::string_view word, std::size_t limit)
{
    // Three digits can't overflow the value. "0" passes, while "00" and "07" don't.
    if (word.empty() || word.size() > 3 || (word.size() > 1 && word[0] == '0')) return std::nullopt;
    std::size_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value >= limit) return std::nullopt;
    return value;
}

// "U+" and four hex digits, in either case.
std::optional<char32_t> code_point_named(std::string_view word)
{
    // The exact length allows four digits only, which is enough for the jamo blocks.
    if (word.size() != 6 || (word[0] != 'U' && word[0] != 'u') || word[1] != '+')
        return std::nullopt;
    char32_t value = 0;
    for (const char c : word.substr(2)) {
        const int digit = hex_text::hex_digit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

std::string sets_of(const Group& group)
{
    return std::string(group.name) + " has sets 0 to " + std::to_string(group.sets - 1);
}

// Part of a line for a message: quoted, control characters escaped, and a
// long line cut short (at a character's start), so that the message stays
// one readable line.
std::string quoted(std::string_view text)
{
    constexpr std::size_t longest = 60;
    const bool cut = text.size() > longest;
    if (cut) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to where a character starts. If a
        // three-byte one fills bytes 58 to 60, the cut moves from 60 to 58 and leaves it out
        // whole.
        std::size_t end = longest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
    }
    std::string quote(1, '\'');
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters. As unsigned they reach the last branch and are copied as they are.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            quote += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            quote += "\\x" + hex_text::hex_digits(byte, 2);
        } else {
            quote += c;
        }
    }
    quote += cut ? "...'" : "'";
    return quote;
}

// A label line's place, or the reason it is none.
std::optional<Place> parse_label(std::string_view line, font_file::Arrangement arrangement,
                                 std::string& why)
{
    const std::vector<std::string_view> words = words_of(line);
    const auto expected = [&] {
        return "expected a cell's label (such as 'initial 0 U+1100 " + utf8(0x1100) + "'" +
               (arrangement == font_file::Arrangement::filled ? " or 'initial 0 leading'" : "") +
               "), not " + quoted(line);
    };
    std::size_t g = 0;
    while (g < groups.size() && (words.empty() || words[0] != groups[g].name)) ++g;
    // The group is tested first: a line without words leaves g at the end of the table. From here
    // on words[1] and words[2] exist.
    if (g == groups.size() || words.size() < 3) {
        why = expected();
        return std::nullopt;
    }
    const Group& group = groups[g];
    // The bound is the group's own, so a set number that is good for one group may be refused for
    // another.
    const std::optional<std::size_t> set = number_below(words[1], group.sets);
    if (!set) {
        why = quoted(line) + ": no set " + quoted(words[1]) + "; " + sets_of(group);
        return std::nullopt;
    }
    // Handled before the code point is parsed, because "leading" is no "U+" word and would get the
    // general message.
    if (words[2] == "leading") {
        if (arrangement != font_file::Arrangement::filled) {
            why = quoted(line) + ": a compact font has no set-leading cells";
            return std::nullopt;
        }
        if (words.size() > 3) {
            why = quoted(line) + ": nothing follows 'leading'";
            return std::nullopt;
        }
        return Place{g, *set, leading};
    }
    const std::optional<char32_t> jamo = code_point_named(words[2]);
    if (!jamo) {
        why = expected();
        return std::nullopt;
    }
    // Inclusive, hence the minus one. The check against it keeps the subtraction at the end from
    // going below zero or past the group's cells.
    const char32_t last_jamo = group.first_jamo + static_cast<char32_t>(group.cells - 1);
    if (*jamo < group.first_jamo || *jamo > last_jamo) {
        why = quoted(line) + ": " + std::string(group.name) + " jamo are " +
              code_point(group.first_jamo) + " to " + code_point(last_jamo);
        return std::nullopt;
    }
    // The jamo itself is there for the reader; if it is given, it must agree.
    if (words.size() > 4 || (words.size() == 4 && words[3] != utf8(*jamo))) {
        why = quoted(line) + ": " + code_point(*jamo) + " is " + utf8(*jamo) +
              ", and nothing more follows it";
        return std::nullopt;
    }
    // The reverse of jamo_name: "initial 0 U+1102" is cell 2 of set 0.
    return Place{g, *set, static_cast<std::size_t>(*jamo - group.first_jamo)};
}

}  // namespace

// `group` is not checked; it must index the table, 0 to 2.
std::string_view group_name(std::size_t group)
{
    return groups[group].name;
}

std::string jamo_name(std::size_t group, std::size_t jamo)
{
    // `jamo` counts from 0 within the group. It isn't checked either, and one past the group's
    // cells names a code point outside it.
    const char32_t code = groups[group].first_jamo + static_cast<char32_t>(jamo);
    return code_point(code) + " " + utf8(code);
}

std::string text_form(const font_file::Font& font)
{
    const bool filled = font.arrangement == font_file::Arrangement::filled;
    std::string text;
    // Room taken at once saves repeated growth: the rows of one block alone are 16 x 17 = 272
    // bytes with their line ends.
    text.reserve(128 * 1024);
    text += filled ? filled_first_line : compact_first_line;
    // These lines begin with '#' and are not 16 characters of pixels, so read_text_form skips them
    // as comments. An added line has to keep to both.
    text +=
        "\n# An 8x4x4 Hangul bitmap font, a cell to a block: its label, then 16 rows of\n"
        "# 16 pixels, '#' ink and '-' blank.  Lines that begin with '#' between blocks\n"
        "# are comments.\n";
    if (filled)
        text += "# A filled font: each set is led by its set-leading cell, which is never drawn.\n";
    for (const Place& place : places(font.arrangement)) {
        text += '\n';
        text += label(place);
        text += '\n';
        const GlyphCell& cell = cell_at(font, place);
        for (std::size_t y = 0; y < glyph_height; ++y) {
            for (std::size_t x = 0; x < glyph_width; ++x)
                text += composition::pixel(cell, x, y) ? ink : blank;
            text += '\n';
        }
    }
    return text;
}

bool looks_like_text_form(std::string_view start)
{
    // An editor may have put a byte order mark first; read_text_form skips it as well.
    if (start.starts_with(byte_order_mark)) start.remove_prefix(byte_order_mark.size());
    return start.starts_with(first_line_start);
}

bool holds_text_form_blocks(std::string_view text)
{
    // A block's label, and a row of 16 pixels below it, among the first lines.
    text_lines::Lines lines(text);
    std::string_view line;
    bool labelled = false;
    // Looks at 64 lines at most. The line right below the first label decides the answer, whether
    // it is a row or not, and the search goes no further. Labels of leading cells have no " U+"
    // and are passed over.
    for (std::size_t count = 0; count < 64 && lines.next(line); ++count) {
        line = trimmed(line);
        if (labelled)
            return line.size() == glyph_width &&
                   line.find_first_not_of("#-.") == std::string_view::npos;
        for (std::size_t group = 0; group < groups.size(); ++group)
            if (line.starts_with(std::string(groups[group].name) + " ") &&
                line.find(" U+") != line.npos)
                labelled = true;
    }
    return false;
}

std::optional<font_file::Font> read_text_form(std::string_view text, std::string_view name,
                                              std::string& error)
{
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    text_lines::Lines lines(text);
    // The next line, trimmed; false at the end of the text.
    std::string_view line;
    // After a false return `line` is stale or empty, so callers must test the result before they
    // look at it.
    const auto next_line = [&] {
        if (!lines.next(line)) return false;
        line = trimmed(line);
        return true;
    };
    // An empty text is refused at its line 1.
    const auto line_number = [&] { return std::max<std::size_t>(lines.number(), 1); };
    // Returns nullopt itself, so that `return fail(...)` both sets the error and leaves the
    // reader.
    const auto fail = [&](const std::string& why) {
        error = std::string(name) + ":" + std::to_string(line_number()) + ": " + why;
        return std::nullopt;
    };

    // The braces start every cell blank. The rows below only ever set ink bits, so blank pixels
    // need no write.
    font_file::Font font{};
    const bool has_first_line = next_line();
    if (has_first_line && line == compact_first_line)
        font.arrangement = font_file::Arrangement::compact;
    else if (has_first_line && line == filled_first_line)
        font.arrangement = font_file::Arrangement::filled;
    else
        return fail("not the first line of jamofont's text form: expected " +
                    quoted(compact_first_line) + " or " + quoted(filled_first_line));

    const std::vector<Place> all = places(font.arrangement);
    // Where each block was read, by its place in `all`; 0 for not yet.
    std::vector<std::size_t> read_at(all.size(), 0);
    // The search has no end test. It relies on parse_label, which returns only places that are in
    // `all`: sets and jamo within the group's bounds, and leading cells just for a filled font.
    const auto index_of = [&](const Place& place) {
        std::size_t index = 0;
        while (all[index].group != place.group || all[index].set != place.set ||
               all[index].cell != place.cell)
            ++index;
        return index;
    };

    while (next_line()) {
        if (line.empty()) continue;
        // Tested before comments, because a stray row can begin with '#' and would be skipped in
        // silence. A comment made of exactly 16 '#', '-' or '.' characters is therefore refused.
        if (is_row_of_pixels(line))
            return fail("a row of pixels outside a cell (a cell has 16 rows)");
        if (line[0] == '#') continue;
        std::string why;
        const std::optional<Place> place = parse_label(line, font.arrangement, why);
        if (!place) return fail(why);
        const std::size_t index = index_of(*place);
        const std::string name_of_cell = label(*place);
        // Line numbers start at 1, so 0 is free to mean a block not yet read.
        if (read_at[index] != 0)
            return fail(name_of_cell + " again; it was first at line " +
                        std::to_string(read_at[index]));
        read_at[index] = line_number();

        GlyphCell& cell = cell_at(font, *place);
        for (std::size_t y = 0; y < glyph_height; ++y) {
            const bool more = next_line();
            std::string unused;
            // Three things show that a block is cut short: the end of the text, an empty line, or
            // the next block's label. Without the label test, that label would be reported as a
            // bad pixel in column 1. Comments aren't allowed among the rows: "# x" fails at its
            // column 2.
            if (!more || line.empty() ||
                (!is_pixel(line[0]) && parse_label(line, font.arrangement, unused))) {
                return fail(name_of_cell + " ends after " + std::to_string(y) + " row" +
                            (y == 1 ? "" : "s") + "; a cell has 16");
            }
            // Runs before the length test, so that a wrong character is named by its column rather
            // than as a wrong count. The bytes before it are all pixels, so x + 1 is the true
            // column, and decode gives the whole character for the message.
            for (std::size_t x = 0; x < line.size() && x < glyph_width; ++x)
                if (!is_pixel(line[x]))
                    return fail("row " + std::to_string(y + 1) + " of " + name_of_cell +
                                ", column " + std::to_string(x + 1) + ": " +
                                quoted(line.substr(x, visible_text::decode(line, x).length)) +
                                " is no pixel ('#' ink, '-' or '.' blank)");
            // The loop above stops at 16, so anything beyond, pixel or not, is refused here by
            // length.
            if (line.size() != glyph_width)
                return fail("row " + std::to_string(y + 1) + " of " + name_of_cell + " has " +
                            std::to_string(line.size()) + " pixels; a row has 16");
            // Two bytes a row, the leftmost pixel in the highest bit: x = 10 in row y = 3 sets
            // 0x20 in byte 7.
            for (std::size_t x = 0; x < glyph_width; ++x)
                if (line[x] == ink) cell[y * 2 + x / 8] |= std::byte(0x80 >> (x % 8));
        }
    }

    std::size_t missing = 0, first_missing = 0;
    // Going backwards leaves first_missing at the earliest absent block in file order. The
    // decrement inside the test lets the unsigned index reach 0 without wrapping.
    for (std::size_t index = all.size(); index-- > 0;)
        if (read_at[index] == 0) ++missing, first_missing = index;
    // Reported at the text's last line. With three blocks absent, it names the first and adds "and
    // 2 more cells".
    if (missing > 0)
        return fail("the text ends without " + label(all[first_missing]) +
                    (missing > 1 ? " and " + std::to_string(missing - 1) + " more cells" : ""));
    return font;
}

}  // namespace text_form
