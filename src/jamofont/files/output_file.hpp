// Writing a whole file safely: the bytes go to a temporary file beside the
// target, are flushed to disk, and then take the target's place in one step.
// "-" is standard output, which takes the bytes as a stream.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "common/host.hpp"

namespace output_file {

// Takes the next piece of the file; false when it could not be written.
using PieceSink = std::function<bool(std::span<const std::byte>)>;
// Hands every piece of the file, in order, to the sink; false when the sink did.
using Producer = std::function<bool(const PieceSink&)>;

// What goes to standard output: text may be shown on a terminal, an image
// or a font may not.
enum class Content { text, binary };

// The name by which -o means standard output.
inline const std::string standard_output_name = "-";

// False after any refusal or failure, with `error` one line that names the
// file; the target is then as it was and no temporary file is left, except
// when the new file is in place but its directory could not be flushed,
// and when the temporary file could not be removed (the line names it).
bool replace_file(const std::string& path, std::span<const std::byte> bytes, std::string& error);
// The same for a file made piece by piece, which never needs to be whole in memory.
bool replace_file(const std::string& path, const Producer& produce, std::string& error);

// replace_file, or for "-" the bytes to standard output.
bool write_result(const std::string& path, Content content, const Producer& produce,
                  std::string& error);
bool write_result(const std::string& path, Content content, std::span<const std::byte> bytes,
                  std::string& error);

// Runs once the new file is written and flushed, just before it takes the
// target's place (for "-", before the bytes go out); false, with `message`
// (without "jamofont: "), keeps the target as it was.
using BeforeMove = std::function<bool(std::string& message)>;
bool write_result(const std::string& path, Content content, std::span<const std::byte> bytes,
                  const BeforeMove& before_move, std::string& error);

// A file that was read for the result, named as the user gave it: no
// result may replace it, whatever name or link leads there; and
// keep_streams_out.
bool protect_input(const host::FileIdentity& identity, const std::string& name, std::string& error);
// False, and the run must end, when a standard stream writes into the file
// that was read (">> FONT", "2>> FONT"): then nothing goes to standard
// error from here on, where it is that file.
bool keep_streams_out(const host::FileIdentity& identity, const std::string& name,
                      std::string& error);

// The refusals write_result makes before it writes anything, alone, so
// that a run with two results can refuse before it writes either.
bool check_result(const std::string& path, Content content, std::string& error);
// Whether two results would be one file: the same file where both exist,
// else the same name in the same folder, as the host compares names; "-"
// and a file are one where standard output writes into that file.
bool same_result(const std::string& a, const std::string& b);
// A result just written, which a later result of the run must not replace
// (two names of one new file, which same_result can't tell apart before
// either exists); `name` is how messages name it.
void protect_written(const std::string& path, const std::string& name);

}  // namespace output_file
