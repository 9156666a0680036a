// Any bytes as text, composed with a font whose cells say where they stand:
// every glyph is the OR of cells the rules allow, the lines and spaces are
// those of the input, and each warning is given once.
#include "jamofont/model/composition.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "common/visible_text.hpp"
#include "test_fonts.hpp"

namespace {

using composition::Glyph;
using composition::TextCell;
using test_fonts::CellId;

// Ends the run with a trap, which the fuzzing engine takes for a crash of the current input. The
// message gives only the size, as the text may hold any bytes, control characters among them.
[[noreturn]] void fail(const char* check, std::string_view text)
{
    std::fprintf(stderr, "composition_fuzzer: %s (text of %zu bytes)\n", check, text.size());
    __builtin_trap();
}

void require(bool holds, const char* check, std::string_view text)
{
    if (!holds) fail(check, text);
}

// Built once before the first input and const, so that every run composes with the same cells and
// no input can affect the next.
const font_file::Font font = test_fonts::identity_font();

// The buffer starts at the largest size an escape may need, and escape_name() returns how much it
// used, to which the string is then cut.
std::string escaped(std::string_view text)
{
    std::string out(visible_text::max_escaped_size(text.size()), '\0');
    out.resize(visible_text::escape_name(text, out));
    return out;
}

// The same text as a name: within its bound, with nothing left in it that
// a name may not show, and so the same when escaped again.
void check_escaped(std::string_view text)
{
    const std::string shown = escaped(text);
    require(shown.size() <= visible_text::max_escaped_size(text.size()), "an escape too long",
            text);
    // An invalid sequence fails before its length is used. The step relies on decode() giving a
    // length of at least 1, or the loop would not end.
    for (std::size_t at = 0; at < shown.size();) {
        const visible_text::Decoded decoded = visible_text::decode(shown, at);
        require(!decoded.invalid && visible_text::shown_in_name(decoded.character),
                "an escaped name still holds what it must not show", text);
        at += decoded.length;
    }
    require(escaped(shown) == shown, "an escaped name is escaped again", text);
}

// The group is passed only so that its dimensions can be deduced. A negative set means no cell,
// and a negative jamo turns into a huge number when cast, so it fails the bound as well.
template <std::size_t Sets, std::size_t Cells>
bool in_group(const CellId& id, const font_layout::JamoGroup<Sets, Cells>&)
{
    return id.set >= 0 && std::size_t(id.set) < Sets && std::size_t(id.jamo) < Cells;
}

// The glyph is a syllable whose cells the rules choose, or one jamo from
// set 0 of its group, and exactly the OR of those cells.
void check_glyph(const Glyph& glyph, std::string_view text)
{
    const test_fonts::Cells cells = test_fonts::cells_of(glyph);
    require(!cells.stray_bits, "a glyph holds bits of no cell", text);
    const bool initial = cells.initial.set >= 0, vowel = cells.vowel.set >= 0,
               final_consonant = cells.final_consonant.set >= 0;
    // These bounds have to hold before the cells are looked up below, where set and jamo index the
    // font's arrays unchecked.
    require(!initial || in_group(cells.initial, font.glyphs.initial_consonants),
            "no such initial cell", text);
    require(!vowel || in_group(cells.vowel, font.glyphs.vowels), "no such vowel cell", text);
    require(!final_consonant || in_group(cells.final_consonant, font.glyphs.final_consonants),
            "no such final cell", text);

    // Starts blank, so that a part the glyph lacks adds nothing to the OR.
    Glyph expected{};
    const auto add = [&](const Glyph& cell) {
        for (std::size_t i = 0; i < cell.size(); ++i) expected[i] |= cell[i];
    };
    if (initial) add(font.glyphs.initial_consonants[cells.initial.set][cells.initial.jamo]);
    if (vowel) add(font.glyphs.vowels[cells.vowel.set][cells.vowel.jamo]);
    if (final_consonant)
        add(font.glyphs.final_consonants[cells.final_consonant.set][cells.final_consonant.jamo]);
    require(glyph == expected, "a glyph is not the OR of its cells", text);

    // An initial with a vowel makes a syllable, and the final is optional. Without one its set is
    // negative, so it is compared only when present, but choose_sets() is still told of its
    // absence.
    if (initial && vowel) {
        const font_layout::SetChoice sets = font_layout::choose_sets(
            std::size_t(cells.initial.jamo), std::size_t(cells.vowel.jamo), final_consonant);
        require(std::size_t(cells.initial.set) == sets.initial_set &&
                    std::size_t(cells.vowel.set) == sets.vowel_set &&
                    (!final_consonant || std::size_t(cells.final_consonant.set) == sets.final_set),
                "a syllable's cells are not the ones the rules choose", text);
    } else {
        // The flags add up as integers: a blank glyph gives 0, and a vowel with a final but no
        // initial gives 2, so both fail.
        require(initial + vowel + final_consonant == 1, "a glyph is neither syllable nor jamo",
                text);
        const CellId& lone = initial ? cells.initial : vowel ? cells.vowel : cells.final_consonant;
        require(lone.set == 0, "a lone jamo not from set 0", text);
    }
}

std::size_t bytes_equal_to(std::string_view text, char c)
{
    return std::size_t(std::count(text.begin(), text.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const composition::ComposedText composed = composition::compose_text(font, text);

    // "a\nb\n" has two line feeds and so three lines, the last one empty; an empty input is one
    // line.
    require(composed.lines.size() == bytes_equal_to(text, '\n') + 1,
            "lines are not the line feeds plus one", text);
    std::size_t spaces = 0, unknown = 0, cells = 0;
    for (const composition::TextLine& line : composed.lines)
        for (const TextCell& cell : line) {
            ++cells;
            switch (cell.kind) {
            case TextCell::Kind::glyph: check_glyph(cell.glyph, text); break;
            case TextCell::Kind::space: ++spaces; break;
            case TextCell::Kind::unknown: ++unknown; break;
            }
            if (cell.kind != TextCell::Kind::glyph)
                require(cell.glyph == Glyph{}, "an empty cell with ink", text);
        }
    require(spaces == bytes_equal_to(text, ' '), "spaces are not the input's", text);
    // A cell needs at least one byte of input, so an empty text may have none.
    require(cells <= size, "more cells than bytes", text);

    // One character unknown three times makes three unknown cells but one warning, so this is a
    // bound and not an equality.
    require(composed.warnings.size() <= unknown, "more warnings than unknown cells", text);
    require(std::set<std::string>(composed.warnings.begin(), composed.warnings.end()).size() ==
                composed.warnings.size(),
            "a warning given twice", text);
    for (const std::string& warning : composed.warnings)
        require(warning.starts_with("no glyph for U+") ||
                    warning.starts_with("invalid UTF-8 byte 0x"),
                "a warning of an unknown kind", text);
    // Together with the bound above, warnings are there exactly when unknown cells are.
    require(unknown == 0 || !composed.warnings.empty(), "an unknown cell without a warning", text);
    // A warning goes to the terminal as it is.
    for (const std::string& warning : composed.warnings)
        require(escaped(warning) == warning, "a warning holds what a message must not show", text);
    check_escaped(text);

    // Nothing reaches across a line feed: the text before it and the text
    // after it compose into the same lines on their own.
    const std::size_t feed = text.find('\n');
    // Only the first line feed splits the text; any later ones stay in the second half.
    if (feed != std::string_view::npos) {
        std::string_view before = text.substr(0, feed);
        // The CR belongs to the line end, and without its line feed it would be left as a
        // character of the first half.
        if (before.ends_with('\r')) before.remove_suffix(1);
        const auto head = composition::compose_text(font, before).lines;
        const auto tail = composition::compose_text(font, text.substr(feed + 1)).lines;
        // Has to come before the loop below, which takes its indexes into head and tail from the
        // number of composed lines.
        require(head.size() + tail.size() == composed.lines.size(), "lines split differently",
                text);
        const auto same = [](const TextCell& a, const TextCell& b) {
            return a.kind == b.kind && a.glyph == b.glyph;
        };
        for (std::size_t i = 0; i < composed.lines.size(); ++i) {
            const composition::TextLine& part = i < head.size() ? head[i] : tail[i - head.size()];
            // With both ends given, std::equal also fails when the lines differ in length.
            require(std::equal(part.begin(), part.end(), composed.lines[i].begin(),
                               composed.lines[i].end(), same),
                    "a line composes differently on its own", text);
        }
    }
    return 0;
}
