// Taking a DOS-style path apart into drive, directory, name and extension,
// and joining such parts again.  The same rules hold on every host: an
// optional drive prefix, and both "/" and "\" as directory separators.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace path_parts {

// The bounds on a directory part or a file name, and on a whole path, in
// the unit the host counts its names in (bytes, or UTF-16 units).
inline constexpr std::size_t max_part_length = 255;
inline constexpr std::size_t max_path_length = 259;

// The fields hold the longest parts and paths within those bounds in
// UTF-8, in which a UTF-16 unit takes at most 3 bytes.
inline constexpr std::size_t max_bytes_a_unit = 3;
inline constexpr std::size_t drive_field_size = 2 + 1;  // "C:" and the terminator
inline constexpr std::size_t part_field_size = max_bytes_a_unit * max_part_length + 1;
inline constexpr std::size_t path_field_size = max_bytes_a_unit * max_path_length + 1;

enum PathFlag : unsigned {
    has_wildcards = 1,  // "*", "?" or "[" anywhere in the path
    has_extension = 2,
    has_name = 4,
    has_directory = 8,
    has_drive = 16,
};

using DriveField = std::array<char, drive_field_size>;
using PartField = std::array<char, part_field_size>;
using PathField = std::array<char, path_field_size>;

struct PathParts {
    DriveField drive;
    PartField directory;
    PartField name;
    PartField extension;
    unsigned flags;
    // A part was longer than its field and was cut short there.
    bool has_overlong_part;
};

// Never fails; a part that is absent leaves its field empty.
PathParts split_path(std::string_view path);

// The drive (as "C:"), directory, name and extension, one after the other.
// False, leaving `joined` empty, when the result would not fit its field.
bool join_path(PathField& joined, std::string_view drive, std::string_view directory,
               std::string_view name, std::string_view extension);

// The text held in a field, up to its terminator.
template <std::size_t Size>
constexpr std::string_view field_text(const std::array<char, Size>& field)
{
    return std::string_view(field.data(), std::char_traits<char>::length(field.data()));
}

// Replaces the text of a field; false, leaving it empty, when it does not fit.
template <std::size_t Size>
constexpr bool set_field(std::array<char, Size>& field, std::string_view text)
{
    field[0] = '\0';
    if (text.size() >= Size) return false;
    std::copy_n(text.data(), text.size(), field.data());
    field[text.size()] = '\0';
    return true;
}

}  // namespace path_parts
