#include "jamopad/path_parts.hpp"

namespace path_parts {
namespace {

// Drive letters run from "A" to "z", so the six signs between "Z" and "a"
// make drives too, as they always have on the DOS family.
constexpr bool is_drive_letter(char c) { return c >= 'A' && c <= 'z'; }

// Whether `c` is one of `set`.  The searches below go through the path with
// this rather than with string_view's, which call the C library's memchr
// for each character: one call fewer for the loader to bind at run time.
constexpr bool one_of(char c, std::string_view set)
{
    for (const char member : set)
        if (member == c) return true;
    return false;
}

// Unlike substr, these cannot throw: positions come from the text itself.
constexpr std::string_view head(std::string_view text, std::size_t length)
{
    return std::string_view(text.data(), length);
}
constexpr std::string_view tail(std::string_view text, std::size_t from)
{
    return std::string_view(text.data() + from, text.size() - from);
}

// Appends as much of `text` as fits; false when some of it did not.
template <std::size_t Size>
bool append_field(std::array<char, Size>& field, std::string_view text)
{
    const std::size_t used = field_text(field).size();
    const std::size_t taken = text.size() < Size - 1 - used ? text.size() : Size - 1 - used;
    std::copy_n(text.data(), taken, field.data() + used);
    field[used + taken] = '\0';
    return taken == text.size();
}

}  // namespace

PathParts split_path(std::string_view path)
{
    PathParts parts{};
    bool fits = true;

    for (const char c : path)
        if (one_of(c, "*?[")) parts.flags |= has_wildcards;

    std::string_view rest = path;
    if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
        fits &= append_field(parts.drive, head(rest, 2));
        parts.flags |= has_drive;
        rest.remove_prefix(2);
    }

    std::size_t directory = rest.size();
    while (directory > 0 && !one_of(rest[directory - 1], "\\/")) --directory;
    if (directory > 0) {
        fits &= append_field(parts.directory, head(rest, directory));
        parts.flags |= has_directory;
        rest.remove_prefix(directory);
    }

    // Leading dots belong to the name: ".", ".." and ".profile" are names.
    std::size_t leading_dots = rest.find_first_not_of('.');
    if (leading_dots == std::string_view::npos) leading_dots = rest.size();
    fits &= append_field(parts.name, head(rest, leading_dots));
    rest.remove_prefix(leading_dots);

    const std::size_t last_dot = rest.rfind('.');
    if (last_dot != std::string_view::npos) {
        fits &= append_field(parts.extension, tail(rest, last_dot));
        parts.flags |= has_extension;
        rest = head(rest, last_dot);
    }
    fits &= append_field(parts.name, rest);
    if (parts.name[0] != '\0') parts.flags |= has_name;

    parts.has_overlong_part = !fits;
    return parts;
}

bool join_path(PathField& joined, std::string_view drive, std::string_view directory,
               std::string_view name, std::string_view extension)
{
    joined[0] = '\0';
    bool fits = true;
    if (!drive.empty()) {
        const char prefix[] = {drive[0], ':'};
        fits &= append_field(joined, std::string_view(prefix, 2));
    }
    fits &= append_field(joined, directory);
    fits &= append_field(joined, name);
    fits &= append_field(joined, extension);
    if (!fits) joined[0] = '\0';
    return fits;
}

}  // namespace path_parts
