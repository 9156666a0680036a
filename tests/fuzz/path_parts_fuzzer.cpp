// Any argument at all, split and joined again: the parts stay within their
// fields, agree with the flags, and give the argument back whenever they fit.
#include "jamopad/path_parts.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace path_parts;

[[noreturn]] void fail(const char* check, std::string_view path)
{
    std::fprintf(stderr, "path_parts_fuzzer: %s (path of %zu chars)\n", check, path.size());
    __builtin_trap();
}

void require(bool holds, const char* check, std::string_view path)
{
    if (!holds) fail(check, path);
}

// The fields sit side by side in one struct, so ASan cannot see a part run
// into the next field: the terminator has to be looked for.
template <std::size_t Size>
bool is_terminated(const std::array<char, Size>& field)
{
    return std::memchr(field.data(), '\0', Size) != nullptr;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

void check(std::string_view path)
{
    const PathParts parts = split_path(path);

    require(is_terminated(parts.drive), "drive field not terminated", path);
    require(is_terminated(parts.directory), "directory field not terminated", path);
    require(is_terminated(parts.name), "name field not terminated", path);
    require(is_terminated(parts.extension), "extension field not terminated", path);

    const std::string_view drive = field_text(parts.drive);
    const std::string_view directory = field_text(parts.directory);
    const std::string_view name = field_text(parts.name);
    const std::string_view extension = field_text(parts.extension);
    const unsigned flags = parts.flags;

    require((flags & ~31u) == 0, "flag bits beyond the five", path);
    require(((flags & has_wildcards) != 0) == (path.find_first_of("*?[") != path.npos),
            "has_wildcards disagrees with the path", path);
    require(((flags & has_drive) != 0) == !drive.empty(), "has_drive disagrees with the drive",
            path);
    require(drive.empty() || (drive.size() == 2 && drive[1] == ':'), "drive is not \"X:\"", path);
    require(((flags & has_directory) != 0) == !directory.empty(),
            "has_directory disagrees with the directory", path);
    // A directory cut short at its bound ends wherever the cut fell.
    const bool directory_cut = parts.has_overlong_part && directory.size() == part_field_size - 1;
    require(directory.empty() || is_separator(directory.back()) || directory_cut,
            "directory does not end with a separator", path);
    require(((flags & has_name) != 0) == !name.empty(), "has_name disagrees with the name", path);
    require(((flags & has_extension) != 0) == !extension.empty(),
            "has_extension disagrees with the extension", path);
    require(extension.empty() || extension.front() == '.', "extension does not start with \".\"",
            path);
    require(name.find_first_of("\\/") == name.npos, "name holds a separator", path);
    require(extension.find_first_of("\\/") == extension.npos, "extension holds a separator",
            path);

    const std::size_t total = drive.size() + directory.size() + name.size() + extension.size();
    if (!parts.has_overlong_part) {
        require(total == path.size(), "part lengths do not add up to the path", path);
    }
    const bool must_join = !parts.has_overlong_part && path.size() <= path_field_size - 1;

    // Join must take exactly what fits its field, whether or not the split cut anything.
    PathField joined;
    joined.fill('\x7f');  // so that a missing terminator shows
    const bool joins = join_path(joined, drive, directory, name, extension);
    require(is_terminated(joined), "joined field not terminated", path);
    require(joins || !must_join, "join failed on a path that fits", path);
    require(joins == (total <= path_field_size - 1), "join disagrees with the joined length",
            path);
    if (!joins) {
        require(field_text(joined).empty(), "failed join left text behind", path);
        return;
    }
    const std::string concatenated =
        std::string(drive) + std::string(directory) + std::string(name) + std::string(extension);
    require(field_text(joined) == concatenated, "join is not the parts one after the other", path);
    if (!parts.has_overlong_part) {
        require(field_text(joined) == path, "split and join do not give the path back", path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A command-line argument cannot hold a NUL byte: what follows one never
    // reaches split_path.  The argument gets a buffer of its own exact size,
    // with no terminator after it, so that any read past its end hits ASan.
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, '\0', size);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                                   : size;
    const std::vector<char> argument(text, text + length);
    check(std::string_view(argument.data(), argument.size()));
    return 0;
}
