/*
 * Converts one compact font file into the filled format: it works out both paths from the single
 * argument, reads the source whole into static storage, closes it, and only then looks at the
 * target. Output goes to a temporary file through host calls that must run in the order examine,
 * create, write, flush, replace, because each builds on what the one before left behind. Apart
 * from a failed announcement, a failure ends the process with status 1 through one of the refuse
 * functions, so the code after a check may assume it passed.
 */
#include "converter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "font_layout.hpp"
#include "host.hpp"
#include "path_parts.hpp"

namespace converter {
namespace {

using font_layout::CompactFont;
using path_parts::PathField;

constexpr std::string_view usage_lines =
    "Hangul font converter (11008 byte -> 11520 byte)\n"
    "Usage: jamopad qorfont[.hfn]\n";
constexpr std::string_view wildcards_message = "\nDon't use wildcards\n";
constexpr std::string_view too_long_message =
    "\nPath too long (at most 255 characters a part, 259 in all)\n";
constexpr std::string_view not_found_message = "\nFatal error: QOR Hangul font not found\n";
constexpr std::string_view wrong_size_message =
    "\nFatal error: This file can not convert (only 11008 byte)\n";

constexpr std::string_view default_extension = ".hfn";
constexpr std::string_view target_extension = ".fnt";

// Static, so a run needs no heap and no large stack.
CompactFont compact_font;
PathField source_path;
PathField target_path;

// Room for the longest message: fixed text around two paths.
constexpr std::size_t message_size = 2 * path_parts::path_field_size + 128;
static_assert(message_size <= host::max_text_size, "a message goes out in one write");

// Joins fixed texts and paths into one message, so it goes out in one write.
class Message {
public:
    // Text beyond the remaining room is dropped without an error, so a longer message needs a
    // larger message_size.
    Message& operator<<(std::string_view text)
    {
        const std::size_t room = text_.size() - length_;
        const std::size_t taken = text.size() < room ? text.size() : room;
        std::copy_n(text.data(), taken, text_.data() + length_);
        length_ += taken;
        return *this;
    }
    std::string_view text() const { return std::string_view(text_.data(), length_); }

private:
    std::array<char, message_size> text_{};
    std::size_t length_ = 0;
};

[[noreturn]] void refuse(std::string_view message)
{
    host::write_standard_error(message);
    host::exit_process(1);
}

// A refusal that concerns one of the font files, named in the message.
[[noreturn]] void refuse_file(std::string_view before, const PathField& path,
                              std::string_view after)
{
    Message message;
    message << "\nFatal error: " << before << path_parts::field_text(path) << after << "\n";
    refuse(message.text());
}

// The temporary file has to go first: refuse_file ends the process, and the exit does not remove
// it.
[[noreturn]] void refuse_writing(std::string_view before)
{
    host::discard_temporary();
    refuse_file(before, target_path, "");
}

}  // namespace

int run_converter(int argc, const char* const* argv)
{
    if (argc != 2) refuse(usage_lines);

    path_parts::PathParts parts = path_parts::split_path(argv[1]);
    if (parts.flags & path_parts::has_wildcards) refuse(wildcards_message);
    if (parts.has_overlong_part) refuse(too_long_message);

    using path_parts::field_text;
    // The default fills in only a missing extension, while the target's is replaced whatever the
    // source had: "gothic" reads gothic.hfn and writes gothic.fnt.
    if (parts.extension[0] == '\0') path_parts::set_field(parts.extension, default_extension);
    if (!path_parts::join_path(source_path, field_text(parts.drive), field_text(parts.directory),
                               field_text(parts.name), field_text(parts.extension)))
        refuse(too_long_message);
    if (!path_parts::join_path(target_path, field_text(parts.drive), field_text(parts.directory),
                               field_text(parts.name), target_extension))
        refuse(too_long_message);

    Message announce;
    announce << "\nConverting " << field_text(source_path) << " (11008 byte) to "
             << field_text(target_path) << " (11520 byte)\n";
    // Informational: a failure to show it does not stop the conversion.
    host::write_standard_output(announce.text());

    host::FileHandle file;
    if (!host::open_for_reading(source_path.data(), file)) refuse(not_found_message);
    std::uint64_t length = 0;
    if (!host::file_length(file, length)) refuse_file("Can't read ", source_path, "");
    // Checked before reading, since read_exactly fills a fixed number of bytes and would not
    // notice extra data after them.
    if (length != font_layout::compact_font_size) refuse(wrong_size_message);
    const font_layout::ReadPieces read_pieces = font_layout::compact_font_pieces(compact_font);
    if (!host::read_exactly(file, read_pieces)) refuse_file("Can't read ", source_path, "");
    if (!host::close_file(file)) refuse_file("Can't read ", source_path, "");

    // The cases other than replaceable do not return, so none falls into the next. No temporary
    // file exists yet, which is why they use refuse_file.
    switch (host::examine_target(target_path.data())) {
    case host::TargetState::replaceable: break;
    case host::TargetState::read_only: refuse_file("", target_path, " is read-only");
    case host::TargetState::not_regular: refuse_file("", target_path, " is not a regular file");
    case host::TargetState::unreachable: refuse_file("Can't write ", target_path, "");
    }
    // Creation can fail after the file exists, for example when setting its permissions fails, so
    // this too goes through refuse_writing.
    if (!host::create_temporary())
        refuse_writing("Can't create a temporary file beside ");
    const font_layout::WritePieces write_pieces = font_layout::filled_font_pieces(compact_font);
    if (!host::write_temporary(write_pieces)) refuse_writing("Can't write ");
    // Flushing comes before the replacement so that the new data is on disk by the time it takes
    // the target's name.
    if (!host::flush_temporary()) refuse_writing("Can't write ");
    if (!host::replace_target()) refuse_writing("Can't replace ");
    return 0;
}

}  // namespace converter
