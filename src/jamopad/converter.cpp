#include "jamopad/converter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/font_layout.hpp"
#include "common/host.hpp"
#include "common/visible_text.hpp"
#include "jamopad/path_parts.hpp"

namespace converter {
namespace {

using font_layout::CompactFont;
using path_parts::PathField;

constexpr std::string_view usage_lines =
    "Hangul font converter (11008 byte -> 11520 byte)\n"
    "Usage: jamopad qorfont[.hfn]\n";
constexpr std::string_view wildcards_message = "\nDon't use wildcards\n";
constexpr std::string_view not_unicode_message =
    "\nInvalid Unicode in the argument (an unpaired surrogate)\n";
constexpr std::string_view not_found_message = "\nFatal error: QOR Hangul font not found\n";
constexpr std::string_view wrong_size_message =
    "\nFatal error: This file can not convert (only 11008 byte)\n";

constexpr std::string_view default_extension = ".hfn";
constexpr std::string_view target_extension = ".fnt";

// Static, so a run needs no heap and no large stack.
CompactFont compact_font;
PathField source_path;
PathField target_path;

// Room for the longest message: fixed text around two paths, each escaped
// at its longest, or around the file that receives the result, which the
// host bounds.
constexpr std::size_t message_size = host::max_text_size;
static_assert(2 * visible_text::max_escaped_size(path_parts::path_field_size) + 128 <=
                  message_size,
              "the announce line fits");

// Joins fixed texts and paths into one message, so it goes out in one write.
class Message {
public:
    Message& operator<<(std::string_view text)
    {
        const std::size_t room = text_.size() - length_;
        const std::size_t taken = text.size() < room ? text.size() : room;
        std::copy_n(text.data(), taken, text_.data() + length_);
        length_ += taken;
        return *this;
    }
    // A file name, its control and invisible characters escaped so that
    // none of them reaches the terminal.
    Message& name(std::string_view path)
    {
        length_ += visible_text::escape_name(
            path, std::span(text_.data() + length_, text_.size() - length_));
        return *this;
    }
    std::string_view text() const { return std::string_view(text_.data(), length_); }

private:
    // Not cleared: only the first length_ bytes are ever read, and clearing
    // 8 KiB took more instructions than the rest of the program's own code.
    std::array<char, message_size> text_;
    std::size_t length_ = 0;
};

// Set when standard error writes into the source, which must stay as it is.
bool error_into_source = false;

[[noreturn]] void refuse(std::string_view message)
{
    if (!error_into_source) host::write_standard_error(message);
    host::exit_process(1);
}

// A refusal that concerns one of the font files, named in the message.
[[noreturn]] void refuse_file(std::string_view before, std::string_view path,
                              std::string_view after)
{
    Message message;
    message << "\nFatal error: " << before;
    message.name(path) << after << "\n";
    refuse(message.text());
}

[[noreturn]] void refuse_writing(std::string_view before)
{
    host::discard_temporary();
    refuse_file(before, path_parts::field_text(target_path), "");
}

[[noreturn]] void refuse_too_long()
{
    Message message;
    message << "\nPath too long (at most 255 " << host::path_length_unit()
            << " a part, 259 in all)\n";
    refuse(message.text());
}

// Each directory part and file name, and each path, within the bounds the
// host counts in its own unit.
bool within_bounds(const path_parts::PathParts& parts)
{
    using path_parts::field_text;
    using path_parts::max_part_length;
    using path_parts::max_path_length;
    const std::size_t name = host::path_length(field_text(parts.name));
    return host::path_length(field_text(parts.directory)) <= max_part_length &&
           name + host::path_length(field_text(parts.extension)) <= max_part_length &&
           name + host::path_length(target_extension) <= max_part_length &&
           host::path_length(field_text(source_path)) <= max_path_length &&
           host::path_length(field_text(target_path)) <= max_path_length;
}

}  // namespace

int run_converter(int argc, const char* const* argv)
{
    if (argc != 2) refuse(usage_lines);
    // Not the name the user typed: nothing may be opened by it.
    if (!host::arguments_are_unicode()) refuse(not_unicode_message);

    path_parts::PathParts parts = path_parts::split_path(argv[1]);
    if (parts.flags & path_parts::has_wildcards) refuse(wildcards_message);
    if (parts.has_overlong_part) refuse_too_long();

    using path_parts::field_text;
    if (parts.extension[0] == '\0') path_parts::set_field(parts.extension, default_extension);
    if (!path_parts::join_path(source_path, field_text(parts.drive), field_text(parts.directory),
                               field_text(parts.name), field_text(parts.extension)) ||
        !path_parts::join_path(target_path, field_text(parts.drive), field_text(parts.directory),
                               field_text(parts.name), target_extension) ||
        !within_bounds(parts))
        refuse_too_long();

    const std::string_view source = field_text(source_path);
    const std::string_view target = field_text(target_path);

    // ">> FONT.hfn" or "2>> FONT.hfn" would write into the source itself:
    // nothing goes there, and the source is refused as unreadable, as it is
    // where that can't be told.
    const host::StreamsInto streams = host::streams_into(source_path.data());
    error_into_source = streams.error;
    if (!streams.output) {
        Message announce;
        announce << "\nConverting ";
        announce.name(source) << " (11008 byte) to ";
        announce.name(target) << " (11520 byte)\n";
        // Informational: a failure to show it does not stop the conversion.
        host::write_standard_output(announce.text());
    }
    if (streams.output || streams.error || streams.unknown) refuse_file("Can't read ", source, "");

    host::FileHandle file;
    if (!host::open_for_reading(source_path.data(), file)) refuse(not_found_message);
    std::uint64_t length = 0;
    if (!host::file_length(file, length)) refuse_file("Can't read ", source, "");
    if (length != font_layout::compact_font_size) refuse(wrong_size_message);
    const font_layout::ReadPieces read_pieces = font_layout::compact_font_pieces(compact_font);
    if (!host::read_exactly(file, read_pieces)) refuse_file("Can't read ", source, "");
    if (!host::close_file(file)) refuse_file("Can't read ", source, "");

    switch (host::examine_target(target_path.data())) {
    case host::TargetState::replaceable: break;
    case host::TargetState::read_only: refuse_file("", target, " is read-only");
    case host::TargetState::not_regular: refuse_file("", target, " is not a regular file");
    case host::TargetState::unreachable: refuse_file("Can't write ", target, "");
    }
    if (!host::create_temporary()) {
        // The file that receives the result, not a link to it: beside the
        // link's own name there may well be room.
        host::discard_temporary();
        refuse_file("Can't create a temporary file beside ", host::receiving_file(), "");
    }
    const font_layout::WritePieces write_pieces = font_layout::filled_font_pieces(compact_font);
    if (!host::write_temporary(write_pieces)) refuse_writing("Can't write ");
    if (!host::flush_temporary()) refuse_writing("Can't write ");
    if (!host::replace_target()) refuse_writing("Can't replace ");
    if (!host::sync_target_directory())
        refuse_file("The new font ", target, " is in place but may not be on disk yet");
    return 0;
}

}  // namespace converter
