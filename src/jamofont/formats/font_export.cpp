/*
 * Walks the glyphs or cells of an 8x4x4 Hangul font and turns them into the bytes of one of eight
 * export formats, which go out through the caller's callback. BDF, .hex and the body of a C header
 * are formatted record by record in Writer's fixed buffer, while the text form, TrueType and WOFF2
 * are made whole and then cut into pieces. BDF and .hex share one glyph walk, so they hold the
 * same characters in the same order. write_font picks the routine for a format, and font_bytes
 * runs it with a callback that collects the pieces in a vector. A callback that returns false
 * makes the export return false and is not called again.
 */
#include "jamofont/formats/font_export.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>

#include "common/visible_text.hpp"
#include "jamofont/model/composition.hpp"
#include "jamofont/formats/text_form.hpp"

namespace font_export {
namespace {

using composition::Glyph;

// Every glyph the exported fonts hold, in code point order: the space, the
// conjoining jamo of each class from set 0, then the syllables.
template <typename Visit>
void for_each_glyph(const font_file::Font& font, Visit visit)
{
    // The space has no cell in the font, so a value-initialized Glyph, with no pixel set, stands
    // in for it.
    visit(U' ', Glyph{});
    for (std::size_t i = 0; i < font_layout::initial_cells; ++i)
        visit(composition::first_initial + i, font.glyphs.initial_consonants[0][i]);
    for (std::size_t i = 0; i < font_layout::vowel_cells; ++i)
        visit(composition::first_vowel + i, font.glyphs.vowels[0][i]);
    for (std::size_t i = 0; i < font_layout::final_cells; ++i)
        visit(composition::first_final + i, font.glyphs.final_consonants[0][i]);
    // Syllables are composed one at a time during the walk and passed straight to the visitor, so
    // the 11,172 bitmaps are not held together.
    for (std::size_t i = 0; i < composition::syllable_count; ++i)
        visit(composition::first_syllable + i, composition::syllable_glyph(font, i));
}

// Must equal the number of visits for_each_glyph makes: 1 + 19 + 21 + 27 + 11,172 = 11,240. BDF
// states this count in its CHARS line before the first glyph is written, so a glyph added to the
// walk has to be added here too.
constexpr std::size_t glyph_count = 1 + font_layout::initial_cells + font_layout::vowel_cells +
                                    font_layout::final_cells + composition::syllable_count;

// Both digits of each byte value, worked out at compile time, so that writing a byte is one lookup
// and a two-character copy: entry 0xAC is "AC".
constexpr std::array<std::array<char, 2>, 256> hex_pairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        pairs[byte] = {digits[byte >> 4], digits[byte & 15]};
    return pairs;
}();

// Writes text into one buffer used again and again: each record first
// makes room for itself, and a full buffer goes to the writer as a piece.
class Writer {
public:
    // Keeps a reference to the callback, which must outlive the Writer. The 64 KiB buffer is a
    // member, so a local Writer takes that much stack.
    explicit Writer(const PieceWriter& write) : write_(write) {}
    // Has to be called before the puts of a record, with a size no smaller than their sum, because
    // put itself does not hand on a full buffer. Pieces therefore end between records: with 65,500
    // bytes used, a request for 168 finds 36 free, hands on the 65,500 and starts again at the
    // front.
    void make_room(std::size_t size)
    {
        assert(size <= buffer_.size());
        if (buffer_.size() - used_ < size) hand_on();
    }
    void put(std::string_view text)
    {
        assert(text.size() <= buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // The pair has no terminating null, so its length of 2 is given explicitly.
    void put_hex(std::byte byte) { put({hex_pairs[std::to_integer<std::size_t>(byte)].data(), 2}); }
    // Four digits, as Unicode writes the code points below U+10000.
    void put_code_point(char32_t c)
    {
        // The shift binds tighter than the mask: U+AC00 gives the byte 0xAC here and 0x00 on the
        // next line. Bits above the sixteenth would be dropped, which the assertion on
        // last_syllable further down rules out for the syllables.
        put_hex(std::byte(c >> 8 & 0xFF));
        put_hex(std::byte(c & 0xFF));
    }
    void put_decimal(std::size_t value)
    {
        // Twenty digits hold the largest 64-bit value. They come out lowest first, so 11240 is
        // stored as 0, 4, 2, 1, 1 and then reversed.
        std::array<char, 20> digits;
        std::size_t count = 0;
        // The test comes after the body so that zero still yields one digit.
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        std::reverse(digits.begin(), digits.begin() + count);
        put({digits.data(), count});
    }
    void put_line(std::string_view text)
    {
        put(text);
        put("\n");
    }
    // Must be called after the last put: there is no destructor to hand on what is left, and a
    // failure of the callback is reported nowhere else.
    bool finish()
    {
        hand_on();
        return written_;
    }

private:
    void hand_on()
    {
        // The callback gets a view into the buffer that the next records overwrite, so it has to
        // use or copy the bytes before it returns. An empty buffer causes no call.
        if (written_ && used_ > 0)
            written_ = write_(std::as_bytes(std::span(buffer_.data(), used_)));
        // Reset after a failure as well. The callers' loops run on to their end without checking,
        // and they need the room; what they write from then on is dropped.
        used_ = 0;
    }
    const PieceWriter& write_;
    std::array<char, piece_size> buffer_;
    std::size_t used_ = 0;
    // Once false it stays false, since hand_on assigns it only while it is true.
    bool written_ = true;
};

// A 16x16 cell at 16 pixels and 75 dpi: 16 points.  The baseline is 2
// pixels above the bottom row, as in GNU Unifont's 16-pixel cells.
// The X name (XLFD) around the family's field.
constexpr std::string_view xlfd_before_family = "-jamofont-",
                           xlfd_after_family = "-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1";
// An X font name may have at most 255 characters, so the longest family allowed must still fit
// between the two fixed parts.
static_assert(xlfd_before_family.size() + font_family::max_bytes + xlfd_after_family.size() <= 255);
// The family's property comes second, after the foundry's.
constexpr std::array<std::string_view, 16> bdf_properties{
    "FOUNDRY \"jamofont\"",
    "WEIGHT_NAME \"Medium\"",
    "SLANT \"R\"",
    "SETWIDTH_NAME \"Normal\"",
    "ADD_STYLE_NAME \"\"",
    "PIXEL_SIZE 16",
    "POINT_SIZE 160",
    "RESOLUTION_X 75",
    "RESOLUTION_Y 75",
    "SPACING \"C\"",
    "AVERAGE_WIDTH 160",
    "CHARSET_REGISTRY \"ISO10646\"",
    "CHARSET_ENCODING \"1\"",
    "FONT_ASCENT 14",
    "FONT_DESCENT 2",
    "DEFAULT_CHAR 32",
};

// The part of each record that is the same for every glyph.  SWIDTH is the
// advance in thousandths of the point size: 16 px * 72 / 75 dpi over 16 pt.
constexpr std::string_view bdf_metrics = "SWIDTH 960 0\nDWIDTH 16 0\nBBX 16 16 0 -2\nBITMAP\n";
// Covers everything write_bdf puts before the first glyph, with one call of make_room. Longer
// properties or a longer family limit have to stay within it.
constexpr std::size_t bdf_header_bound = 1024;
// Every code point is below U+10000: four hex digits, at most five decimal
// ones.
static_assert(composition::last_syllable <= 0xFFFF);
// The largest record, that of a code point with five decimal digits: 33 bytes for the name and
// encoding, 47 for the metrics, 16 rows of 5 and 8 for the end, 168 in all. A line added to the
// record in write_bdf must be counted here, or put could run past the room made for it.
constexpr std::size_t bdf_record_bound =
    std::string_view("STARTCHAR uniFFFF\nENCODING 65535\n").size() + bdf_metrics.size() +
    composition::glyph_height * std::string_view("FFFF\n").size() +
    std::string_view("ENDCHAR\n").size();

// The exact size of a line, not just a bound: 4 digits and a colon, 64 digits for the 32 bytes of
// a cell, and the newline make 70.
constexpr std::size_t hex_record_size = sizeof "XXXX:" - 1 + 2 * font_layout::cell_size + 1;

}  // namespace

namespace {

// Read in both directions, by name_of and format_named. The names must stay in lower case, because
// format_named folds only the name it is given.
constexpr std::array<std::pair<std::string_view, Format>, 8> format_names{
    {{"bdf", Format::bdf},
     {"hex", Format::hex},
     {"hfn", Format::compact},
     {"fnt", Format::filled},
     {"txt", Format::text},
     {"h", Format::c_header},
     {"ttf", Format::ttf},
     {"woff2", Format::woff2}}};

// Names a header's array may not take as they are: the keywords of C99
// and C++20 and GNU's typeof and asm; the names of the C library (beside
// those its reserved patterns cover, see reserved_name), of avr-libc and of
// the Arduino core; the program's entry, and the macro the header uses.
constexpr std::string_view taken_names[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict",
    "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union",
    "unsigned", "void", "volatile", "while", "alignas", "alignof", "and", "and_eq", "asm", "bitand",
    "bitor", "bool", "catch", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "consteval", "constexpr", "constinit", "const_cast", "co_await", "co_return", "co_yield",
    "decltype", "delete", "dynamic_cast", "explicit", "export", "false", "friend", "mutable",
    "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq",
    "private", "protected", "public", "reinterpret_cast", "requires", "static_assert",
    "static_cast", "template", "this", "thread_local", "throw", "true", "try", "typeid", "typename",
    "using", "virtual", "wchar_t", "xor", "xor_eq", "typeof", "main", "PROGMEM",
    // The C library.
    "abort", "abs", "acos", "asin", "assert", "atan", "atan2", "atexit", "atof", "atoi", "atol",
    "atoll", "bsearch", "calloc", "cbrt", "ceil", "clearerr", "clock", "complex", "copysign", "cos",
    "cosh", "ctime", "difftime", "div", "errno", "exit", "exp", "exp2", "fabs", "fclose", "fdim",
    "feof", "ferror", "fflush", "fgetc", "fgetpos", "fgets", "floor", "fma", "fmax", "fmin", "fmod",
    "fopen", "fprintf", "fputc", "fputs", "fread", "free", "freopen", "frexp", "fscanf", "fseek",
    "fsetpos", "ftell", "fwrite", "getc", "getchar", "getenv", "gets", "gmtime", "hypot",
    "imaginary", "labs", "ldexp", "ldiv", "llabs", "lldiv", "log", "log10", "log2", "longjmp",
    "lrint", "lround", "malloc", "mblen", "mbstowcs", "mbtowc", "mktime", "modf", "nan", "offsetof",
    "perror", "pow", "printf", "putc", "putchar", "puts", "qsort", "raise", "rand", "realloc",
    "remove", "rename", "rewind", "rint", "round", "scanf", "setbuf", "setjmp", "setlocale",
    "setvbuf", "signal", "sin", "sinh", "snprintf", "sprintf", "sqrt", "srand", "sscanf", "stderr",
    "stdin", "stdout", "system", "tan", "tanh", "time", "tmpfile", "tmpnam", "trunc", "ungetc",
    "va_arg", "va_copy", "va_end", "va_start", "vfprintf", "vprintf", "vsnprintf", "vsprintf",
    "wctomb", "wcstombs", "fdopen", "fileno", "index", "rindex", "bzero", "bcopy", "random",
    "srandom", "environ",
    // avr-libc beside those.
    "cli", "sei", "dtostre", "dtostrf", "itoa", "ltoa", "ultoa", "utoa", "pgm_read_byte",
    "pgm_read_word", "pgm_read_dword", "pgm_read_float", "pgm_read_ptr", "eeprom_read_byte",
    "wdt_reset", "wdt_enable", "wdt_disable", "sleep_mode", "square", "isfinite", "isinf", "isnan",
    "signbit", "fdevopen",
    // The Arduino core and the libraries it comes with.
    "setup", "loop", "init", "initVariant", "yield", "pinMode", "digitalWrite", "digitalRead",
    "analogRead", "analogReference", "analogWrite", "millis", "micros", "delay",
    "delayMicroseconds", "pulseIn", "pulseInLong", "shiftOut", "shiftIn", "attachInterrupt",
    "detachInterrupt", "interrupts", "noInterrupts", "tone", "noTone", "randomSeed", "map",
    "makeWord", "word", "bit", "byte", "boolean", "lowByte", "highByte", "bitRead", "bitSet",
    "bitClear", "bitWrite", "min", "max", "constrain", "radians", "degrees", "sq", "serialEvent",
    "serialEventRun", "Serial", "Serial1", "Serial2", "Serial3", "String", "Print", "Printable",
    "Stream", "HardwareSerial", "Wire", "TwoWire", "Server", "Client", "IPAddress", "Udp", "EEPROM",
    "SPISettings", "SoftwareSerial"};

// The C library's reserved patterns: what begins with "is", "to", "str",
// "mem" or "wcs" and a lower-case letter, and, by POSIX, what ends in "_t".
// A name without a lower-case letter is a macro's (NULL, EOF, PORTB, F_CPU).
bool reserved_name(std::string_view name)
{
    // The comparison is exact in case: "Serial" is taken, while "serial" passes this and the later
    // tests.
    if (std::find(std::begin(taken_names), std::end(taken_names), name) != std::end(taken_names))
        return true;
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return true;
    if (name.ends_with("_t")) return true;
    // The length is tested first so that the character after the prefix exists. "island" and "top"
    // are reserved by this rule, while "is", "is_big" and "Island" are not.
    for (const std::string_view prefix : {"is", "to", "str", "mem", "wcs"})
        if (name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] >= 'a' &&
            name[prefix.size()] <= 'z')
            return true;
    return false;
}

// The compatibility jamo (U+3131...) that name the cells, as people write
// the letters on their own: by initial, vowel and final, in Unicode order.
constexpr std::array<std::string_view, font_layout::initial_cells> initial_letters{
    "ㄱ", "ㄲ", "ㄴ", "ㄷ", "ㄸ", "ㄹ", "ㅁ", "ㅂ", "ㅃ", "ㅅ",
    "ㅆ", "ㅇ", "ㅈ", "ㅉ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
constexpr std::array<std::string_view, font_layout::vowel_cells> vowel_letters{
    "ㅏ", "ㅐ", "ㅑ", "ㅒ", "ㅓ", "ㅔ", "ㅕ", "ㅖ", "ㅗ", "ㅘ", "ㅙ",
    "ㅚ", "ㅛ", "ㅜ", "ㅝ", "ㅞ", "ㅟ", "ㅠ", "ㅡ", "ㅢ", "ㅣ"};
constexpr std::array<std::string_view, font_layout::final_cells> final_letters{
    "ㄱ", "ㄲ", "ㄳ", "ㄴ", "ㄵ", "ㄶ", "ㄷ", "ㄹ", "ㄺ", "ㄻ", "ㄼ", "ㄽ", "ㄾ", "ㄿ",
    "ㅀ", "ㅁ", "ㅂ", "ㅄ", "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};

// One of the three parts of an arrangement: the word its comments use, how many sets it has, and
// the letters of one set. The leading empty cell of the filled arrangement is not counted in
// `letters`.
struct HeaderGroup {
    std::string_view name;
    std::size_t sets;
    std::span<const std::string_view> letters;
};
// The order of the groups, and of the letters in them, must match the order of the cells in
// arrangement_bytes. write_c_header walks the bytes from start to end and takes the names from
// here, so a changed order would label cells wrongly without any error.
const std::array<HeaderGroup, 3> header_groups{{
    {"initial", font_layout::initial_sets, initial_letters},
    {"vowel", font_layout::vowel_sets, vowel_letters},
    {"final", font_layout::final_sets, final_letters},
}};

// Text as a comment may hold it: escaped as messages show names, and with
// "*/" and "/*" broken, and "??" too, which C99 would take for a trigraph.
std::string comment_text(std::string_view text)
{
    // Sized for the longest possible result first, then cut to the length escape_name reports.
    std::string escaped(visible_text::max_escaped_size(text.size()), '\0');
    escaped.resize(visible_text::escape_name(text, escaped));
    std::string safe;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        safe += escaped[i];
        const char next = i + 1 < escaped.size() ? escaped[i + 1] : '\0';
        if ((escaped[i] == '*' && next == '/') || (escaped[i] == '/' && next == '*') ||
            (escaped[i] == '?' && next == '?'))
            safe += '\\';
    }
    return safe;
}

// Changes ASCII letters only and does not depend on the locale. Besides making the macro names, it
// lets c_name compare without regard to case.
std::string upper(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

}  // namespace

std::string_view name_of(Format format)
{
    for (const auto& [name, named] : format_names)
        if (named == format) return name;
    return {};
}

std::optional<Format> format_named(std::string_view name)
{
    // One leading dot is dropped, so ".bdf" matches and "..bdf" does not.
    if (name.starts_with('.')) name.remove_prefix(1);
    for (const auto& [known, format] : format_names) {
        if (name.size() != known.size()) continue;
        bool same = true;
        // Setting bit 0x20 turns an ASCII capital into its small letter, 'B' (0x42) into 'b'
        // (0x62), and leaves the '2' of woff2 (0x32) as it is.
        for (std::size_t i = 0; i < name.size(); ++i) same = same && (name[i] | 0x20) == known[i];
        if (same) return format;
    }
    return std::nullopt;
}

bool write_bdf(const font_file::Font& font, std::string_view family, const PieceWriter& write)
{
    // The family goes between quotes without any escaping below, so the caller must have put it
    // through font_family::refusal beforehand.
    assert(!font_family::refusal(family));
    Writer out(write);
    out.make_room(bdf_header_bound);
    out.put("STARTFONT 2.1\nFONT ");
    out.put(xlfd_before_family);
    out.put(font_family::xlfd_field(family));
    out.put(xlfd_after_family);
    out.put(
        "\nSIZE 16 75 75\n"
        "FONTBOUNDINGBOX 16 16 0 -2\n"
        "STARTPROPERTIES ");
    // The count has to match the lines up to ENDPROPERTIES: the 16 of the table and FAMILY_NAME,
    // which is written apart from them, make 17.
    out.put_decimal(bdf_properties.size() + 1);
    out.put("\n");
    out.put_line(bdf_properties[0]);
    out.put("FAMILY_NAME \"");
    out.put(family);
    out.put("\"\n");
    for (const std::string_view property : std::span(bdf_properties).subspan(1))
        out.put_line(property);
    out.put("ENDPROPERTIES\nCHARS ");
    out.put_decimal(glyph_count);
    out.put("\n");
    for_each_glyph(font, [&](char32_t c, const Glyph& glyph) {
        out.make_room(bdf_record_bound);
        out.put("STARTCHAR uni");
        out.put_code_point(c);
        out.put("\nENCODING ");
        out.put_decimal(c);
        out.put("\n");
        out.put(bdf_metrics);
        for (std::size_t row = 0; row < composition::glyph_height; ++row) {
            // A row is two bytes, the left eight pixels first, and gives one line of four digits.
            out.put_hex(glyph[2 * row]);
            out.put_hex(glyph[2 * row + 1]);
            out.put("\n");
        }
        out.put("ENDCHAR\n");
    });
    out.make_room(bdf_header_bound);
    out.put("ENDFONT\n");
    return out.finish();
}

bool write_hex(const font_file::Font& font, const PieceWriter& write)
{
    Writer out(write);
    for_each_glyph(font, [&](char32_t c, const Glyph& glyph) {
        // The space, for example, becomes "0020:" followed by 64 zeros.
        out.make_room(hex_record_size);
        out.put_code_point(c);
        out.put(":");
        for (const std::byte byte : glyph) out.put_hex(byte);
        out.put("\n");
    });
    return out.finish();
}

// Builds the name character by character, then checks it and puts a prefix before it where one is
// needed. "my-font" becomes "my_002D_font", "9x" becomes "font_9x", "index" becomes "font_index",
// "한글" becomes "font_D55C_AE00", and an empty stem gives "font_".
std::optional<std::string> c_name(std::string_view stem)
{
    std::string name;
    // Whether the name now ends in hex digits. Without the '_' this calls for, 가 followed by the
    // digit 0 would give "_AC000", which reads as the code point U+AC000.
    bool encoded_last = false;
    for (std::size_t at = 0; at < stem.size();) {
        const char c = stem[at];
        const bool c_character =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (c_character) {
            // An encoded character is parted from a letter or digit after it.
            if (encoded_last && c != '_') name += '_';
            name += c;
            encoded_last = false;
            ++at;
            continue;
        }
        const visible_text::Decoded decoded = visible_text::decode(stem, at);
        constexpr char digits[] = "0123456789ABCDEF";
        // Digits are taken from the low end and inserted at the front. The loop goes on until
        // there are four, so '-' gives "002D", while a code point above U+FFFF gets the five or
        // six digits it needs.
        std::string hex;
        if (decoded.invalid) {
            // A byte that is not UTF-8: 'x' and its two digits, apart from U+00XX.
            const auto byte = static_cast<unsigned char>(c);
            // The byte was made unsigned first: where char is signed, a byte such as 0xFF would be
            // negative and its shifted value no index into the digits.
            hex = {'x', digits[byte >> 4], digits[byte & 0xF]};
        } else {
            // The code point as U+ writes it: four hex digits or more.
            for (char32_t rest = decoded.character; rest != 0 || hex.size() < 4; rest >>= 4)
                hex.insert(hex.begin(), digits[rest & 0xF]);
        }
        at += decoded.length;
        name += '_' + hex;
        encoded_last = true;
    }
    // The composer's names, and macros (upper(name) + "_SIZE") that would be.
    const std::string capitals = upper(name);
    // Tested before any prefix is added, so "Jamo_x" is refused rather than turned into
    // "font_Jamo_x". A stem such as "jamobold" passes, since its macros begin with JAMOBOLD_.
    if (capitals == "JAMO" || capitals.starts_with("JAMO_")) return std::nullopt;
    // "font_" before what would begin with a digit or '_' or be empty; only
    // "font" before an encoded character, whose '_' it keeps.
    if (!name.empty() && !stem.empty() && name[0] == '_' && stem[0] != '_')
        name = "font" + name;
    else if (name.empty() || name[0] == '_' || (name[0] >= '0' && name[0] <= '9') ||
             reserved_name(name))
        name = "font_" + name;
    return name;
}

bool write_c_header(const font_file::Font& font, const CHeader& header, const PieceWriter& write)
{
    const bool filled = header.arrangement == font_file::Arrangement::filled;
    const std::vector<std::byte> bytes = font_file::arrangement_bytes(font, header.arrangement);
    const std::size_t cells = bytes.size() / font_layout::cell_size;
    const std::string guard = upper(header.array_name) + "_H";
    const std::string size_macro = upper(header.array_name) + "_SIZE";
    const std::string cells_macro = upper(header.array_name) + "_CELLS";
    const std::string define_macro = upper(header.array_name) + "_DEFINE";
    // One text serves both the extern declaration and the definition, so they can't differ. In C++
    // a const array has internal linkage unless declared extern before, which is why the
    // declaration comes first in the declared form.
    const std::string array =
        "const unsigned char " + header.array_name + "[" + size_macro + "] PROGMEM";

    std::string top =
        "/* " + comment_text(header.file_name) + ": an 8x4x4 Hangul bitmap font, from " +
        comment_text(header.source_name) + ".\n * Arrangement: " + (filled ? "filled" : "compact") +
        ", " + std::to_string(bytes.size()) + " bytes (" + std::to_string(cells) +
        " cells of 32).\n * Made by: " + comment_text(header.command) +
        "\n *\n"
        " * A cell is 16x16 pixels: 16 rows top to bottom, 2 bytes a row, the leftmost\n"
        " * pixel in the top bit.  The 8 sets of initial consonants, 4 of vowels and\n"
        " * 4 of final consonants follow one another" +
        (filled ? ", each set led by an empty cell" : "") +
        ".\n"
        " * jamo_compose.h composes a syllable of one cell of each group.\n *\n" +
        (header.declare
             ? " * Declared wherever it is included; defined in the one file of a program\n"
               " * that defines " +
                   define_macro + " before it.\n"
             : std::string(
                   " * Each file that includes it holds a copy: for a program of several files\n"
                   " * make one with jamofont export --declare.\n")) +
        " */\n#ifndef " + guard + "\n#define " + guard +
        "\n\n#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define "
        "PROGMEM\n#endif\n\n#define " +
        size_macro + " " + std::to_string(bytes.size()) + "u\n#define " + cells_macro + " " +
        std::to_string(cells) + "u\n\n" +
        (header.declare ? "extern " + array + ";\n#ifdef " + define_macro + "\n" + array
                        : "static " + array) +
        " = {\n";

    // Long names may make it longer than a piece.
    if (!write(std::as_bytes(std::span(top)))) return false;
    // Started only after the top has gone straight to the callback, so the cells follow it in the
    // right order.
    Writer out(write);
    constexpr std::size_t bytes_a_line = 16;
    constexpr std::string_view byte_text = "0x00, ";
    // A cell takes its comment line, for which 64 bytes are allowed, and 32 bytes of 6 characters
    // such as " 0x00,". Each of its two lines adds 4 more, three for the wider indent and one for
    // the newline: 64 + 8 + 192 = 264.
    constexpr std::size_t cell_bound = 64 + (font_layout::cell_size / bytes_a_line) * 4 +
                                       font_layout::cell_size * byte_text.size();
    // Runs through the bytes alongside the three loops and is not reset between cells. The filled
    // arrangement starts each set at cell 0, the leading one, and the compact at cell 1, so letter
    // n is cell n + 1 counted from zero in `letters`.
    std::size_t at = 0;
    for (const HeaderGroup& group : header_groups)
        for (std::size_t set = 0; set < group.sets; ++set)
            for (std::size_t cell = filled ? 0 : 1; cell <= group.letters.size(); ++cell) {
                out.make_room(cell_bound);
                out.put("    /* ");
                out.put(group.name);
                out.put(" set ");
                out.put_decimal(set);
                out.put(": ");
                out.put(cell == 0 ? std::string_view("leading") : group.letters[cell - 1]);
                out.put(" */\n");
                for (std::size_t i = 0; i < font_layout::cell_size; ++i, ++at) {
                    out.put(i % bytes_a_line == 0 ? "    0x" : " 0x");
                    out.put_hex(bytes[at]);
                    out.put(i % bytes_a_line == bytes_a_line - 1 ? ",\n" : ",");
                }
            }
    // The loops must use up the arrangement exactly: 8 * 20 + 4 * 22 + 4 * 28 = 360 cells or
    // 11,520 bytes when filled, 344 cells or 11,008 bytes when compact.
    assert(at == bytes.size());
    out.make_room(bdf_header_bound);
    // The declared form has one more #endif, closing the #ifdef around the definition before the
    // include guard is closed.
    out.put(header.declare ? "};\n#endif\n\n#endif /* " : "};\n\n#endif /* ");
    out.put(guard);
    out.put(" */\n");
    return out.finish();
}

// Made whole, then handed on in pieces.
bool write_in_pieces(std::span<const std::byte> bytes, const PieceWriter& write)
{
    // The last piece is whatever remains: 150,000 bytes go out as 65,536, 65,536 and 18,928. Empty
    // input makes no call and counts as written.
    for (std::size_t at = 0; at < bytes.size(); at += piece_size)
        if (!write(bytes.subspan(at, std::min(piece_size, bytes.size() - at)))) return false;
    return true;
}

bool write_truetype(const font_file::Font& font, Format format,
                    const truetype_export::Naming& naming, const PieceWriter& write,
                    std::span<const latin_font::Glyph> latin)
{
    // Made for both formats, since the WOFF2 file is encoded from the finished TrueType bytes.
    const std::vector<std::byte> ttf = truetype_export::ttf_bytes(font, naming, latin);
    if (format != Format::woff2) return write_in_pieces(ttf, write);
    const std::optional<std::vector<std::byte>> woff2 = truetype_export::woff2_bytes(ttf);
    // When the encoder fails, this returns false before the callback has been given anything.
    return woff2 && write_in_pieces(*woff2, write);
}

bool names_family(Format format)
{
    return format == Format::bdf || format == Format::ttf || format == Format::woff2;
}

bool write_font(const font_file::Font& font, Format format, const PieceWriter& write,
                std::string_view family)
{
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a format is added. The return after the switch is for values outside the enumeration.
    switch (format) {
        case Format::ttf:
        case Format::woff2:
            return write_truetype(font, format, {std::string(family)}, write);
        // `declare` is left at its default, so this header holds a static array in the filled
        // arrangement.
        case Format::c_header:
            return write_c_header(font,
                                  {"jamo_font.h", "jamo_font", "a font", "jamofont export",
                                   font_file::Arrangement::filled},
                                  write);
        case Format::bdf:
            return write_bdf(font, family, write);
        case Format::hex:
            return write_hex(font, write);
        case Format::compact:
            // An arrangement goes out in one call: at about 11 kB it is well below piece_size.
            return write(font_file::arrangement_bytes(font, font_file::Arrangement::compact));
        case Format::filled:
            return write(font_file::arrangement_bytes(font, font_file::Arrangement::filled));
        case Format::text: {
            // About 100 kB, made whole and then handed on in pieces.
            const std::string text = text_form::text_form(font);
            const std::span<const std::byte> bytes = std::as_bytes(std::span(text));
            for (std::size_t at = 0; at < bytes.size(); at += piece_size)
                if (!write(bytes.subspan(at, std::min(piece_size, bytes.size() - at))))
                    return false;
            return true;
        }
    }
    return false;
}

std::vector<std::byte> font_bytes(const font_file::Font& font, Format format,
                                  std::string_view family)
{
    std::vector<std::byte> bytes;
    // Only reserves memory, to spare the vector from growing as pieces arrive; the other formats
    // are left to grow. A new format works without a reserve here.
    switch (format) {
        case Format::bdf:
            // A header's worth at each end and 11,240 records of at most 168 bytes: 1,890,368
            // bytes. Shorter records leave a little of it unused.
            bytes.reserve(2 * bdf_header_bound + glyph_count * bdf_record_bound);
            break;
        case Format::hex:
            bytes.reserve(glyph_count * hex_record_size);
            break;
        case Format::compact:
            bytes.reserve(font_layout::compact_font_size);
            break;
        case Format::filled:
            bytes.reserve(font_layout::filled_font_size);
            break;
        case Format::text:
            break;
        case Format::c_header:
            break;
        case Format::ttf:
            break;
        case Format::woff2:
            break;
    }
    // The callback copies each piece, as the buffer behind it is used again, and returns true. The
    // result is not looked at: a failed WOFF2 encoding shows as an empty vector.
    write_font(
        font, format,
        [&](std::span<const std::byte> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        },
        family);
    return bytes;
}

}  // namespace font_export
