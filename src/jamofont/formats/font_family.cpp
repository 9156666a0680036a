/*
 * Derives a font's family name from its output path, checks a family for text a font name can't
 * carry, and rewrites one for an X font name. The functions share no state and don't call each
 * other, so default_family returns its stem unchecked: a path that ends in a separator gives an
 * empty name, which refusal turns down.
 */
#include "jamofont/formats/font_family.hpp"

#include "common/host.hpp"
#include "common/visible_text.hpp"
#include "jamofont/files/output_file.hpp"

namespace font_family {

std::string default_family(std::string_view output)
{
    if (output == output_file::standard_output_name) return std::string(unnamed);
    // "x.bdf. " is x.bdf where Windows says so; a leading dot starts a
    // name, not an extension.
    std::string_view name = host::name_as_read(output);
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "a.b.bdf" gives "a.b".
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

std::optional<std::string> refusal(std::string_view family)
{
    if (family.empty()) return "a family needs a name, not an empty one";
    // Bytes count here, not characters: 66 Hangul syllables of 3 bytes each just fit.
    if (family.size() > max_bytes)
        return "a family of " + std::to_string(family.size()) + " bytes is longer than the " +
               std::to_string(max_bytes) + " that a BDF font's X name leaves it";
    for (std::size_t at = 0; at < family.size();) {
        const visible_text::Decoded decoded = visible_text::decode(family, at);
        if (decoded.invalid) return "a family must be UTF-8 text";
        if (!visible_text::shown_in_name(decoded.character))
            return "a family can't hold control characters or characters that change the "
                   "text's direction";
        if (decoded.character == U'"')
            return "a family can't hold '\"', which BDF readers take back in different ways";
        at += decoded.length;
    }
    return std::nullopt;
}

std::string xlfd_field(std::string_view family)
{
    std::string field(family);
    // Going byte by byte can't damage UTF-8, as the bytes of a multibyte character are all 0x80 or
    // above.
    for (char& c : field)
        if (c == '-' || c == '?' || c == '*' || c == ',' || c == '"') c = ' ';
    return field;
}

}  // namespace font_family
