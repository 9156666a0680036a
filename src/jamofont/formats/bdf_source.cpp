/*
 * Turns the text of a BDF font into 16x16 one-bit glyphs: either its Hangul syllables, or the
 * other code points a caller asks for. A Reader is made for each call and goes once through the
 * lines, gathering metrics, the character set and each kept glyph's rows. Only after the last line
 * are pixels placed, since that needs the font's ascent and, for syllables, one shift chosen from
 * the ink of them all. Anything the reader can't accept is thrown as a Refusal from wherever it is
 * found, and the public functions turn it into a one-line error and an empty result.
 */
#include "jamofont/formats/bdf_source.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "jamofont/model/hex_text.hpp"
#include "jamofont/formats/ksx1001.hpp"
#include "jamofont/formats/text_lines.hpp"

namespace bdf_source {
namespace {

using composition::Glyph;
using composition::syllable_count;

// No real font comes near these; they keep every sum within an int.
constexpr long long size_limit = 1 << 14, offset_limit = 1 << 14;
// How far the whole font may be moved to bring its ink into the cells.
constexpr int shift_reach = 64;
// Width and height of a glyph in pixels. A row is thus two bytes and a glyph 32, which the bit
// arithmetic in read_others() and place() builds on.
constexpr int cell = 16;

// Thrown to abandon the reading at any depth, and caught by read_bdf and read_bdf_glyphs, which
// put the file's name and the line before the reason.
struct Refusal {
    std::size_t line;  // 0: the font as a whole
    std::string reason;
};

// Being [[noreturn]], it lets a function such as ascent() end in a refusal without a value to
// return, and lets the code after a check rely on what was checked.
[[noreturn]] void refuse(std::size_t line, std::string reason)
{
    throw Refusal{line, std::move(reason)};
}

// The carriage return counts as blank, so one left at the end of a line never becomes part of a
// word, a number or a bitmap row.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The first word of `text`; `text` keeps the rest.
std::string_view take_word(std::string_view& text)
{
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view word = text.substr(start, end - start);
    // The rest keeps the blanks before its next word, which the next call skips. Once nothing but
    // blanks is left, the word is empty and so is `text`; numbers() ends its loop on that.
    text.remove_prefix(end);
    return word;
}

// Words of the font's own text, fit to quote in a one-line message.
std::string quoted(std::string_view text)
{
    constexpr std::size_t most = 40;
    std::string shown;
    // A byte above 0x7E fails one of the two tests whether char is signed or not, so a UTF-8
    // letter shows as one question mark for each of its bytes.
    for (const char c : text.substr(0, most)) shown += c >= 0x20 && c < 0x7F ? c : '?';
    if (text.size() > most) shown += "...";
    return shown;
}

// `digits` is the least width, filled with zeros, not a limit: with 4, 0x41 gives "0041" and
// 0x1F600 gives "1F600". The buffer has room for the 16 digits of a 64-bit value.
std::string hex_number(unsigned long value, int digits)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*lX", digits, value);
    return buffer;
}

// Folds only A to Z, whatever the locale. The sizes are compared first because std::equal is given
// no end for `b`.
bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Up to `most` integers; a number too large for a long long becomes
// LLONG_MIN or LLONG_MAX, which every range check refuses.  Nothing when
// a word is not an integer.
std::optional<std::vector<long long>> numbers(std::string_view text, std::size_t most)
{
    // Callers pass one more than they want as `most`, so a surplus number shows in the count: five
    // numbers after BBX give a size of 5, not 4, and are refused. Empty text gives an empty list
    // rather than nothing.
    std::vector<long long> values;
    for (std::string_view word = take_word(text); !word.empty() && values.size() < most;
         word = take_word(text)) {
        long long value = 0;
        const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), value);
        // Comes before the look at `fault`: std::from_chars stops at the first character that
        // doesn't fit, so "12x" and "+5" are turned away here, while a number that is merely too
        // large is still consumed whole and goes on to be clamped.
        if (end != word.data() + word.size()) return std::nullopt;
        if (fault == std::errc::result_out_of_range)
            value = word[0] == '-' ? LLONG_MIN : LLONG_MAX;
        else if (fault != std::errc{})
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

// A property's value: a string in double quotes (a doubled quote inside
// stands for one), or a bare word.
std::string property_value(std::string_view rest)
{
    rest = trimmed(rest);
    if (rest.empty() || rest.front() != '"') return std::string(rest);
    std::string value;
    // Starts after the opening quote. The text "a""b" within its outer quotes becomes a"b;
    // whatever follows the closing quote is dropped, and a string never closed runs to the end of
    // the line.
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '"') {
            if (i + 1 < rest.size() && rest[i + 1] == '"')
                ++i;
            else
                break;
        }
        value += rest[i];
    }
    return value;
}

using hex_text::hex_digit;
using text_lines::Lines;

// A syllable's bitmap as read, before the font's placement is chosen.
struct Bitmap {
    std::size_t index;   // of the syllable, from U+AC00
    int width, height;   // of its BBX
    // With y running down from the baseline, this is negative for a glyph that rises above it.
    int left, top;       // of its top-left pixel from the origin, y down
    // An offset rather than a pointer, because the pool grows, and may move, as later glyphs are
    // read.
    std::size_t offset;  // of its rows in the pool, (width + 7) / 8 bytes each
};

// Starts inside out, so that the first pixel taken in by min and max sets all four sides. The
// horizontal sides alone tell emptiness, since place() updates both directions for every pixel it
// takes.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    bool empty() const { return left > right; }
};

// Serves one call of either read() or read_others(), as the lines are used up by it. Whether
// `wanted_` holds a function sets the mode: it decides which character sets are accepted, whether
// DWIDTH and FONT_DESCENT are looked at, and which glyphs besides the syllables keep their rows.
class Reader {
public:
    explicit Reader(std::string_view text) : lines_(text) {}
    Reader(std::string_view text, std::function<bool(char32_t)> wanted)
        : lines_(text), wanted_(std::move(wanted))
    {
    }

    syllable_font::SyllableFont read(Details& details)
    {
        read_lines();
        // Normally settled by the first glyph already; this call is for a font without glyphs, so
        // that an unsuitable character set is reported before the lack of syllables, and that
        // message can name the right range.
        choose_charset();
        if (bitmaps_.empty())
            refuse(0, charset_ == Charset::unicode
                          ? "it has no Hangul syllables (U+AC00-U+D7A3)"
                          : "it has no Hangul syllables (KS X 1001 rows 0x30-0x48)");
        details.charset = charset_;
        // Refuses if the font gives no ascent, and must be set before place(), which takes it as
        // the baseline.
        details.ascent = ascent();
        return place(details);
    }

    // The wanted glyphs, in the font's 16-pixel line: its ascent above the
    // baseline, its descent below; each at its BBX, advancing by its DWIDTH.
    std::vector<latin_font::Glyph> read_others()
    {
        read_lines();
        choose_charset();
        std::optional<int> height = bounding_height_;
        // Both properties are needed to override the bounding box; one alone leaves its height in
        // force. FONT_ASCENT 14 with FONT_DESCENT 2 gives 16.
        if (font_ascent_ && font_descent_) height = *font_ascent_ + *font_descent_;
        if (!height)
            refuse(0,
                   "it has neither FONT_ASCENT and FONT_DESCENT nor FONTBOUNDINGBOX to tell "
                   "its height by");
        if (*height != cell)
            refuse(0, "it is " + std::to_string(*height) +
                          " pixels high; the glyphs beside the cells must be 16, as they are");
        // Row of the line on which the origin lies. With an ascent of 14, a BBX of 8 16 0 -2 has
        // its top at -14 and so fills rows 0 to 15.
        const int baseline = ascent();
        std::vector<latin_font::Glyph> glyphs;
        for (const Other& other : others_) {
            latin_font::Glyph glyph{other.code_point, {}, other.advance};
            for_each_ink(other.bitmap, baseline, [&](int x, int y) {
                if (x < 0 || x >= cell || y < 0 || y >= cell)
                    refuse(other.line, "U+" + hex_number(other.code_point, 4) +
                                           " has ink outside its 16x16 place in the line");
                // The leftmost pixel is the highest bit. Pixel x 10, y 3 goes to byte 3 * 2 + 1 =
                // 7, as 0x80 >> 2 = 0x20.
                glyph.bits[std::size_t(y) * 2 + std::size_t(x) / 8] |= std::byte(0x80 >> (x % 8));
            });
            if (glyph.advance < 0 || glyph.advance > 64)
                refuse(other.line, "U+" + hex_number(other.code_point, 4) + " advances by " +
                                       std::to_string(glyph.advance) + " pixels (0-64 are taken)");
            glyphs.push_back(glyph);
        }
        // The file may list its glyphs in any order. No two compare equal, because read_glyph()
        // refuses a wanted code point met twice.
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const auto& a, const auto& b) { return a.code_point < b.code_point; });
        return glyphs;
    }

private:
    // Sees only the lines at the font's own level: read_properties() and read_glyph() each consume
    // their block up to and including its end line. Whatever follows ENDFONT is not read.
    void read_lines()
    {
        read_header_line();
        bool ended = false;
        std::string_view line;
        while (!ended && lines_.next(line)) {
            std::string_view rest = line;
            const std::string_view word = take_word(rest);
            if (word == "FONT")
                font_name_ = std::string(trimmed(rest));
            else if (word == "FONTBOUNDINGBOX")
                read_bounding_box(rest);
            else if (word == "STARTPROPERTIES")
                read_properties();
            else if (word == "STARTCHAR")
                read_glyph();
            else if (word == "ENDFONT")
                ended = true;
            // COMMENT, SIZE, CHARS, METRICSSET and the font-wide metrics
            // place nothing.
        }
        if (!ended) refuse(lines_.number(), "the font ends before ENDFONT");
    }

    void read_header_line()
    {
        std::string_view line;
        if (!lines_.next(line)) refuse(0, "empty file, not a BDF font");
        std::string_view rest = line;
        if (take_word(rest) != "STARTFONT") refuse(1, "not a BDF font: no STARTFONT");
        const std::string_view version = trimmed(rest);
        // Compared as text, so "2.10" is refused too.
        if (version != "2.1" && version != "2.2")
            refuse(1, "BDF version '" + quoted(version) + "'; 2.1 and 2.2 are read");
    }

    void read_bounding_box(std::string_view rest)
    {
        // Of the four numbers only the height and the vertical offset are used. For 16 16 0 -2 the
        // box rises 16 - 2 = 14 above the baseline, which stands in for FONT_ASCENT when that is
        // missing.
        const auto box = numbers(rest, 5);
        if (!box || box->size() != 4) refuse(lines_.number(), "FONTBOUNDINGBOX needs four numbers");
        if ((*box)[1] < 0 || (*box)[1] > size_limit || (*box)[3] < -offset_limit ||
            (*box)[3] > offset_limit)
            refuse(lines_.number(), "FONTBOUNDINGBOX out of range");
        bounding_ascent_ = int((*box)[1] + (*box)[3]);
        bounding_height_ = int((*box)[1]);
    }

    // Takes the lines up to ENDPROPERTIES and doesn't use the count after STARTPROPERTIES. Meeting
    // STARTCHAR or ENDFONT first, or running out of lines, leads to the same refusal at the end.
    void read_properties()
    {
        const std::size_t start = lines_.number();
        std::string_view line;
        while (lines_.next(line)) {
            std::string_view rest = line;
            const std::string_view word = take_word(rest);
            if (word == "ENDPROPERTIES") return;
            if (word == "CHARSET_REGISTRY")
                registry_ = property_value(rest);
            else if (word == "CHARSET_ENCODING")
                encoding_ = property_value(rest);
            else if (word == "FONT_ASCENT") {
                const auto value = numbers(rest, 2);
                if (!value || value->size() != 1)
                    refuse(lines_.number(), "FONT_ASCENT is not a number");
                if ((*value)[0] < -offset_limit || (*value)[0] > offset_limit)
                    refuse(lines_.number(), "FONT_ASCENT out of range");
                font_ascent_ = int((*value)[0]);
            } else if (word == "FONT_DESCENT" && wanted_) {
                // Reached only when other glyphs are wanted. A font read for its syllables alone
                // is therefore not refused over a bad FONT_DESCENT, which it has no use for.
                const auto value = numbers(rest, 2);
                if (!value || value->size() != 1 || (*value)[0] < -offset_limit ||
                    (*value)[0] > offset_limit)
                    refuse(lines_.number(), "FONT_DESCENT is not a number in range");
                font_descent_ = int((*value)[0]);
            } else if (word == "STARTCHAR" || word == "ENDFONT")
                break;
        }
        refuse(lines_.number(),
               "ENDPROPERTIES missing for the properties at line " + std::to_string(start));
    }

    // The character set, from the properties or else from the end of an
    // XLFD name (-...-ISO10646-1); decided before the first glyph.
    void choose_charset()
    {
        // The first decision stands. read_glyph() asks at every STARTCHAR, since an ENCODING has
        // no meaning until the set is known, so a FONT name or properties that come after the
        // first glyph no longer change it.
        if (charset_known_) return;
        std::optional<std::string> registry = registry_, encoding = encoding_;
        // The name is consulted only when the properties give no registry.
        if (!registry && font_name_.starts_with('-')) {
            std::vector<std::string_view> fields;
            std::string_view name = font_name_;
            for (std::size_t dash; (dash = name.find('-')) != std::string_view::npos;) {
                fields.push_back(name.substr(0, dash));
                name.remove_prefix(dash + 1);
            }
            fields.push_back(name);
            // An XLFD name has 14 fields, each led by a dash; the cut at the first dash adds an
            // empty piece before them, making 15. The registry and encoding are then the last two,
            // and a CHARSET_ENCODING property goes before the name's.
            if (fields.size() == 15) {
                registry = std::string(fields[13]);
                if (!encoding) encoding = std::string(fields[14]);
            }
        }
        std::string shown = quoted(registry.value_or(""));
        if (encoding) shown += '-', shown += quoted(*encoding);
        if (wanted_) {
            // ISO 8859-1's codes are Unicode's first 256.
            const bool latin1 =
                registry &&
                ((equal_ignoring_case(*registry, "ISO8859") && encoding && *encoding == "1") ||
                 equal_ignoring_case(*registry, "ISO8859-1"));
            if (!latin1 && !(registry && (equal_ignoring_case(*registry, "ISO10646") ||
                                          equal_ignoring_case(*registry, "ISO10646-1"))))
                refuse(0, "its character set is " + (registry ? shown : "not told") +
                              "; ISO10646 and ISO8859-1 are read for the glyphs beside the cells");
            // ISO 8859-1 is marked as Unicode as well, so that syllable_of() takes its codes as
            // code points without a conversion.
            charset_ = Charset::unicode;
            charset_known_ = true;
            return;
        }
        // For syllables an ISO10646 registry is enough, whatever the encoding says. An encoding of
        // "-1" is tried only after both known registries, and makes the codes Unicode under any
        // other registry or none.
        if (registry && (equal_ignoring_case(*registry, "ISO10646") ||
                         equal_ignoring_case(*registry, "ISO10646-1")))
            charset_ = Charset::unicode;
        else if (registry && (equal_ignoring_case(*registry, "KSC5601.1987") ||
                              equal_ignoring_case(*registry, "KSC5601.1987-0"))) {
            // A registry of plain KSC5601.1987 passes with encoding "0" or with none; one that
            // already ends in "-0" passes whatever CHARSET_ENCODING holds.
            if (encoding && *encoding != "0" && !equal_ignoring_case(*registry, "KSC5601.1987-0"))
                refuse(0, "its character set is " + shown +
                              "; of KS X 1001, the GL codes of KSC5601.1987-0 are read");
            charset_ = Charset::ksx1001;
        } else if (encoding && *encoding == "-1")
            charset_ = Charset::unicode;
        else if (!registry)
            refuse(0,
                   "it does not say its character set (no CHARSET_REGISTRY, nor an XLFD "
                   "FONT name)");
        else
            refuse(0, "its character set is " + shown +
                          ", which has no Hangul syllables; ISO10646 and KSC5601.1987-0 have");
        charset_known_ = true;
    }

    // The syllable an ENCODING names, or nothing.
    std::optional<std::size_t> syllable_of(std::string_view rest)
    {
        const std::size_t line = lines_.number();
        const auto code = numbers(rest, 3);
        // A second number is allowed and ignored, as BDF lets one follow the -1 of a glyph outside
        // the encoding.
        if (!code || code->empty() || code->size() > 2) refuse(line, "ENCODING needs a number");
        const long long value = (*code)[0];
        // numbers() worked on its own copy of the view, so `rest` still begins with the code;
        // quoting the word shows it as the font wrote it, even where the value was clamped.
        const std::string shown = quoted(take_word(rest));
        // Cleared before any return, so a glyph without a Unicode code can't be taken for the one
        // before it when read_glyph() looks at this field.
        code_point_.reset();
        if (value == -1) return std::nullopt;  // a glyph outside the encoding
        if (charset_ == Charset::unicode) {
            if (value < 0 || value > 0x10FFFF)
                refuse(line, "ENCODING " + shown + " is out of range (0-1114111, or -1)");
            // Set for every valid Unicode code, not just syllables: a result of nothing still
            // leaves read_glyph() the code point to offer to `wanted_`.
            code_point_ = char32_t(value);
            if (value < composition::first_syllable || value > composition::last_syllable)
                return std::nullopt;
            return std::size_t(value - composition::first_syllable);
        }
        // Real fonts carry glyphs beside KS X 1001's (ASCII, say): passed
        // over, as anything outside its Hangul rows is.
        if (value < 0 || value > 0xFFFF)
            refuse(line, "ENCODING " + shown + " is out of range (0-65535, or -1)");
        // Both bytes of a KS X 1001 code lie in 0x21-0x7E. The whole-value test bounds the high
        // byte, and the low byte needs its own: 0x3080 is within 0x2121-0x7E7E but names no
        // character. The code 0x3021 is U+AC00, index 0.
        const auto column = value & 0xFF;
        if (value < 0x2121 || value > 0x7E7E || column < 0x21 || column > 0x7E) return std::nullopt;
        const char32_t syllable = ksx1001::syllable_at(unsigned(value));
        if (!syllable) return std::nullopt;
        return std::size_t(syllable - composition::first_syllable);
    }

    // Leads with the code as the font itself writes it, so that it can be searched for in the
    // file: "KS X 1001 0x3021 (U+AC00)", or just "U+AC00" for a Unicode font.
    std::string syllable_name(std::size_t index) const
    {
        const auto code_point = composition::first_syllable + char32_t(index);
        std::string text = "U+" + hex_number(code_point, 4);
        if (charset_ == Charset::ksx1001)
            text = "KS X 1001 0x" + hex_number(ksx1001::code_of(code_point), 4) + " (" + text + ")";
        return text;
    }

    // Called with STARTCHAR just read; returns with ENDCHAR consumed. ENCODING and BBX may come in
    // either order, but both must precede BITMAP, for they tell whether the rows are kept and how
    // many there must be.
    void read_glyph()
    {
        choose_charset();
        const std::size_t start = lines_.number();
        const auto missing_end = [&] {
            refuse(lines_.number(),
                   "ENDCHAR missing for the glyph at line " + std::to_string(start));
        };
        bool encoded = false, boxed = false, closed = false;
        std::optional<std::size_t> syllable;
        std::optional<char32_t> other;  // a wanted code point
        std::optional<long long> advance;
        long long width = 0, height = 0, left = 0, bottom = 0;
        // Taken before any row is read: read_rows() appends to the pool, so this is where the
        // glyph's own rows will begin.
        const std::size_t offset = pool_.size();
        std::string_view line;
        while (!closed && lines_.next(line)) {
            std::string_view rest = line;
            const std::string_view word = take_word(rest);
            if (word == "ENCODING") {
                if (encoded) refuse(lines_.number(), "a second ENCODING in one glyph");
                encoded = true;
                syllable = syllable_of(rest);
                if (syllable) {
                    // Zero means not met yet; otherwise it is the line to point to. A repeated
                    // syllable is refused rather than letting one drawing silently replace or
                    // overlay the other.
                    if (first_line_[*syllable])
                        refuse(lines_.number(), syllable_name(*syllable) +
                                                    " again; its first ENCODING is at line " +
                                                    std::to_string(first_line_[*syllable]));
                    first_line_[*syllable] = lines_.number();
                } else if (wanted_ && code_point_ && wanted_(*code_point_)) {
                    // The enclosing test looks at `wanted_` before calling it, because calling an
                    // empty std::function throws.
                    other = code_point_;
                    if (!others_seen_.insert(*other).second)
                        refuse(lines_.number(), "U+" + hex_number(*other, 4) + " again");
                }
            } else if (word == "DWIDTH" && wanted_) {
                const auto dwidth = numbers(rest, 3);
                if (!dwidth || dwidth->size() != 2)
                    refuse(lines_.number(), "DWIDTH needs two numbers");
                // Only the horizontal advance is kept; the range is judged later, by
                // read_others().
                advance = (*dwidth)[0];
            } else if (word == "BBX") {
                const auto box = numbers(rest, 5);
                if (!box || box->size() != 4) refuse(lines_.number(), "BBX needs four numbers");
                width = (*box)[0], height = (*box)[1], left = (*box)[2], bottom = (*box)[3];
                // Checked as long long, before the conversions to int below, so the sums made of
                // these values cannot overflow.
                if (width < 0 || width > size_limit || height < 0 || height > size_limit ||
                    left < -offset_limit || left > offset_limit || bottom < -offset_limit ||
                    bottom > offset_limit)
                    refuse(lines_.number(), "BBX out of range");
                boxed = true;
            } else if (word == "BITMAP") {
                if (!encoded) refuse(lines_.number(), "BITMAP before ENCODING");
                if (!boxed) refuse(lines_.number(), "BITMAP before BBX");
                // Reads through ENDCHAR, which is why the glyph counts as closed right after.
                read_rows(start, syllable.has_value() || other.has_value(), int(width),
                          int(height));
                closed = true;
            } else if (word == "ENDCHAR") {
                if (!encoded) refuse(lines_.number(), "a glyph without ENCODING");
                // A glyph of height 0 may leave BITMAP out. So may one without a BBX, whose sizes
                // are still 0: it is taken as blank.
                if (height > 0) refuse(lines_.number(), "a glyph without BITMAP");
                closed = true;
            } else if (word == "STARTCHAR" || word == "ENDFONT")
                missing_end();
            // SWIDTH, DWIDTH and the like place nothing: the BBX does.
        }
        // Reached when the lines run out before BITMAP; past that, read_rows() makes the refusal
        // itself.
        if (!closed)
            refuse(lines_.number(), "the font ends inside the glyph at line " +
                                        std::to_string(start) + " (no ENDCHAR)");
        // BDF gives the bottom edge with y up; the top with y down is the negated sum. For 16 16 0
        // -2 that is -(-2 + 16) = -14. A wanted glyph without DWIDTH advances to the right edge of
        // its box. The clamp to -1 and 65 makes any advance fit an int while leaving a bad one
        // outside 0-64, for read_others() to refuse.
        if (syllable)
            bitmaps_.push_back(Bitmap{*syllable, int(width), int(height), int(left),
                                      -int(bottom + height), offset});
        else if (other)
            others_.push_back(
                Other{*other,
                      Bitmap{0, int(width), int(height), int(left), -int(bottom + height), offset},
                      int(std::clamp<long long>(advance.value_or(left + width), -1, 65)), start});
        else
            ++ignored_;
    }

    // The rows up to ENDCHAR; a syllable's go to the pool.
    void read_rows(std::size_t start, bool syllable, int width, int height)
    {
        // Rows are padded to whole bytes: a width of 12 takes 2 bytes, written as 4 digits.
        const std::size_t row_bytes = std::size_t(width + 7) / 8;
        int rows = 0;
        std::string_view line;
        while (lines_.next(line)) {
            const std::string_view row = trimmed(line);
            std::string_view rest = row;
            const std::string_view word = take_word(rest);
            if (word == "ENDCHAR") {
                if (rows < height)
                    refuse(lines_.number(), "the BITMAP has " + std::to_string(rows) +
                                                (rows == 1 ? " row" : " rows") + "; its BBX is " +
                                                std::to_string(height) + " high");
                return;
            }
            if (word == "STARTCHAR" || word == "ENDFONT")
                refuse(lines_.number(),
                       "ENDCHAR missing for the glyph at line " + std::to_string(start));
            // Tested before the row is counted, so exactly `height` rows pass. Together with the
            // test at ENDCHAR, this ensures that a kept glyph has every row for_each_ink() will
            // ask for.
            if (rows == height)
                refuse(lines_.number(),
                       "more BITMAP rows than its BBX height, " + std::to_string(height));
            // Done for every glyph, kept or not, whereas the length is checked only for those
            // whose rows are stored.
            for (const char c : row)
                if (hex_digit(c) < 0)
                    refuse(lines_.number(), "a BITMAP row holds '" +
                                                quoted(std::string_view(&c, 1)) +
                                                "', which is not a hexadecimal digit");
            ++rows;
            if (!syllable) continue;
            // A longer row is accepted and its surplus digits are left unread; a shorter one would
            // make the loop below read past its end.
            if (row.size() < 2 * row_bytes)
                refuse(lines_.number(), "a BITMAP row of " + std::to_string(row.size()) +
                                            " digits; its BBX width " + std::to_string(width) +
                                            " needs " + std::to_string(2 * row_bytes));
            for (std::size_t i = 0; i < row_bytes; ++i)
                pool_.push_back(
                    std::uint8_t(hex_digit(row[2 * i]) << 4 | hex_digit(row[2 * i + 1])));
        }
        refuse(lines_.number(),
               "the font ends inside the glyph at line " + std::to_string(start) + " (no ENDCHAR)");
    }

    // FONT_ASCENT goes before the bounding box. Neither is demanded while reading, so a font
    // lacking both is refused only when its glyphs are to be placed.
    int ascent() const
    {
        if (font_ascent_) return *font_ascent_;
        if (bounding_ascent_) return *bounding_ascent_;
        refuse(0, "it has neither FONT_ASCENT nor FONTBOUNDINGBOX to place its glyphs by");
    }

    // Calls `ink(x, y)` for each ink pixel of a bitmap, where the declared
    // placement puts it.
    template <typename Ink>
    void for_each_ink(const Bitmap& bitmap, int baseline, Ink ink) const
    {
        // Must be the same rounding as in read_rows(), or the rows would be looked for in the
        // wrong place. Padding bits beyond the width are never visited.
        const std::size_t row_bytes = std::size_t(bitmap.width + 7) / 8;
        for (int y = 0; y < bitmap.height; ++y) {
            const std::uint8_t* row = pool_.data() + bitmap.offset + std::size_t(y) * row_bytes;
            for (int x = 0; x < bitmap.width; ++x)
                if (row[x / 8] >> (7 - x % 8) & 1) ink(bitmap.left + x, baseline + bitmap.top + y);
        }
    }

    // Moves all syllables by one common shift, so that they stay aligned with one another. It
    // counts the ink by position, turns away fonts of another size, picks the shift that loses
    // least, and then draws the glyphs with it.
    syllable_font::SyllableFont place(Details& details)
    {
        const int baseline = details.ascent;
        // Ink by position, over every place a shift within reach can bring
        // into the cell; what lies beyond is cut whatever the shift.
        constexpr int span = cell + 2 * shift_reach;
        // The span is 16 + 2 * 64 = 144 positions each way. The extra row and column stay zero, so
        // the running sums have a neighbour above and to the left even at the edge.
        std::vector<std::size_t> counts(std::size_t(span + 1) * (span + 1), 0);
        const auto at = [&](int x, int y) -> std::size_t& {
            return counts[std::size_t(y) * (span + 1) + std::size_t(x)];
        };
        // `total` includes ink that no shift can reach, so that ink counts as cut for every
        // candidate.
        std::size_t total = 0, inked = 0, oversized = 0;
        std::vector<int> widths, heights;
        Box within;  // of the ink a shift can reach
        for (const Bitmap& bitmap : bitmaps_) {
            Box box;
            for_each_ink(bitmap, baseline, [&](int x, int y) {
                ++total;
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                // Position -64 becomes column 0 and 79 becomes 143, the last. At 80, even the
                // furthest shift left would give 16, just outside the cell.
                const int column = x + shift_reach, row = y + shift_reach;
                if (column < 0 || column >= span || row < 0 || row >= span) return;
                ++at(column + 1, row + 1);
                within.left = std::min(within.left, x), within.right = std::max(within.right, x);
                within.top = std::min(within.top, y), within.bottom = std::max(within.bottom, y);
            });
            // A blank syllable has no extent and must not sway the size test; it is still marked
            // as present further down.
            if (box.empty()) continue;
            ++inked;
            widths.push_back(box.right - box.left + 1);
            heights.push_back(box.bottom - box.top + 1);
            if (widths.back() > cell || heights.back() > cell) ++oversized;
        }
        // A few large syllables are tolerated and merely cut. With no inked syllable this is 0 >
        // 0, so `median` is never given an empty list.
        if (oversized * 2 > inked) {
            const auto median = [](std::vector<int>& values) {
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                return std::to_string(values[values.size() / 2]);
            };
            refuse(0, "its syllables are " + median(widths) + "x" + median(heights) +
                          " pixels; an 8x4x4 font's are 16x16: pick a 16-pixel font, or "
                          "render an outline font at 16 pixels with otf2bdf -p 16 -r 72");
        }

        // The fewest cut; then the smallest shift, a vertical one before a
        // horizontal one, up before down and left before right.  A shift
        // whose cell misses the reachable ink cuts it all, so the best one
        // is among those that meet it (or, with none to reach, no shift).
        using Rank = std::tuple<std::size_t, int, int, int, int>;
        // Tuples compare from the first member on: ink cut, distance, sideways distance, then the
        // signed shifts. Between one pixel up and one pixel left the distances tie at 1, and up
        // wins with a sideways distance of 0. This start, no shift with all ink cut, stands when
        // nothing can be reached.
        Rank best{total, 0, 0, 0, 0};
        if (!within.empty()) {
            // The limits keep at least one column and row of the ink's extent in the cell. Ink
            // from 2 to 17 allows shifts from -17, which brings its right edge to 0, to 13, which
            // brings its left edge to 15.
            const int least_x = std::max(-shift_reach, -within.right),
                      most_x = std::min(shift_reach, cell - 1 - within.left),
                      least_y = std::max(-shift_reach, -within.bottom),
                      most_y = std::min(shift_reach, cell - 1 - within.top);
            // Running sums, over just the corners those shifts ask for:
            // beyond the ink, the counts are nought.
            for (int y = std::max(1, shift_reach - most_y); y <= shift_reach - least_y + cell; ++y)
                for (int x = std::max(1, shift_reach - most_x); x <= shift_reach - least_x + cell;
                     ++x)
                    at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
            // Ink a shift would keep, from four corners of the running sums instead of 256 counts.
            // A shift of 3 gives x0 = 61: the window then holds positions -3 to 12, which land on
            // 0 to 15. It is valid only after the sums above have been made.
            const auto inside = [&](int shift_x, int shift_y) {
                const int x0 = shift_reach - shift_x, y0 = shift_reach - shift_y;
                return at(x0 + cell, y0 + cell) - at(x0, y0 + cell) - at(x0 + cell, y0) +
                       at(x0, y0);
            };
            for (int shift_y = least_y; shift_y <= most_y; ++shift_y)
                for (int shift_x = least_x; shift_x <= most_x; ++shift_x) {
                    // Both signed shifts are part of the rank, so no two candidates are equal and
                    // the order of these loops has no effect on the choice.
                    const Rank rank{total - inside(shift_x, shift_y),
                                    std::abs(shift_x) + std::abs(shift_y), std::abs(shift_x),
                                    shift_y, shift_x};
                    best = std::min(best, rank);
                }
        }
        const std::size_t cut = std::get<0>(best);
        // A font without any ink gives 0 > 0 and passes, unshifted. One whose ink is all out of
        // reach has everything cut and is refused here.
        if (cut * 2 > total)
            refuse(0, "no one placement keeps half of its syllables' ink in 16x16 cells");
        // The rank holds the vertical shift at index 3 and the horizontal one at index 4, so that
        // up or down is decided first.
        details.shift_x = std::get<4>(best);
        details.shift_y = std::get<3>(best);

        syllable_font::SyllableFont font;
        font.glyphs_ignored = ignored_;
        for (const Bitmap& bitmap : bitmaps_) {
            Glyph& glyph = font.glyphs[bitmap.index];
            // Set before drawing, so a syllable that is blank, or whose ink is all cut, still
            // counts as one the font has.
            font.present[bitmap.index] = true;
            for_each_ink(bitmap, baseline, [&](int x, int y) {
                x += details.shift_x, y += details.shift_y;
                if (x < 0 || x >= cell || y < 0 || y >= cell) {
                    // Counted again while drawing; the sum comes to `cut`, as both passes visit
                    // the same pixels with the same shift.
                    ++font.pixels_cut;
                    return;
                }
                glyph[std::size_t(y) * 2 + std::size_t(x) / 8] |= std::byte(0x80 >> (x % 8));
            });
        }
        return font;
    }

    // A wanted glyph beside the syllables.
    struct Other {
        char32_t code_point;
        // Its `index` is always 0 and means nothing here, as these glyphs are known by code point.
        Bitmap bitmap;
        int advance;
        // Of the glyph's STARTCHAR, kept because its ink and advance are judged only after the
        // whole font is read.
        std::size_t line;
    };

    Lines lines_;
    // Must be set before reading starts, as it changes what the properties and glyphs yield.
    std::function<bool(char32_t)> wanted_;  // none for the syllables alone
    std::optional<char32_t> code_point_;    // of the last ENCODING, in Unicode
    std::vector<Other> others_;
    // Separate from `others_` so that a repeat is refused at its ENCODING, before its rows are
    // read.
    std::set<char32_t> others_seen_;
    std::optional<int> font_descent_, bounding_height_;
    std::string font_name_;
    std::optional<std::string> registry_, encoding_;
    std::optional<int> font_ascent_, bounding_ascent_;
    bool charset_known_ = false;
    Charset charset_ = Charset::unicode;
    // By syllable index: the line of its first ENCODING, or 0.
    std::vector<std::size_t> first_line_ = std::vector<std::size_t>(syllable_count, 0);
    std::vector<Bitmap> bitmaps_;
    // The packed rows of all kept glyphs, end to end, in the order they were read; each Bitmap
    // knows where its own begin.
    std::vector<std::uint8_t> pool_;
    // Glyphs neither a syllable nor wanted, including those with an ENCODING of -1.
    std::size_t ignored_ = 0;
};

}  // namespace

// Tests just the leading characters, so a short piece of the file is enough. read_header_line() is
// stricter: it wants STARTFONT as a whole word and a version it knows.
bool looks_like_bdf(std::string_view start)
{
    return start.starts_with("STARTFONT");
}

std::optional<syllable_font::SyllableFont> read_bdf(std::string_view text, std::string_view name,
                                                    std::string& error, Details& details)
{
    try {
        Reader reader(text);
        // Filled apart from the caller's `details`, which a refusal midway therefore leaves
        // untouched.
        Details read;
        auto font = reader.read(read);
        details = read;
        error.clear();
        return font;
    } catch (const Refusal& refusal) {
        // Gives "name:12: reason", or "name: reason" when the line is 0 and the fault lies with
        // the font as a whole.
        error = std::string(name) + (refusal.line ? ":" + std::to_string(refusal.line) : "") +
                ": " + refusal.reason;
        return std::nullopt;
    }
}

// Glyphs come back in code point order. A font with none of the wanted ones yields an empty list,
// not a failure, and `error` is written only on a refusal.
std::optional<std::vector<latin_font::Glyph>> read_bdf_glyphs(
    std::string_view text, std::string_view name, const std::function<bool(char32_t)>& wanted,
    std::string& error)
{
    try {
        Reader reader(text, wanted);
        return reader.read_others();
    } catch (const Refusal& refusal) {
        error = std::string(name) + (refusal.line ? ":" + std::to_string(refusal.line) : "") +
                ": " + refusal.reason;
        return std::nullopt;
    }
}

// For callers with no use for the character set, ascent and shift that were chosen.
std::optional<syllable_font::SyllableFont> read_bdf(std::string_view text, std::string_view name,
                                                    std::string& error)
{
    Details details;
    return read_bdf(text, name, error, details);
}

}  // namespace bdf_source
