// Writing a whole file safely: the bytes go to a temporary file beside the
// target, are flushed to disk, and then take the target's place in one step.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace output_file {

// Takes the next piece of the file; false when it could not be written.
using PieceSink = std::function<bool(std::span<const std::byte>)>;
// Hands every piece of the file, in order, to the sink; false when the sink did.
using Producer = std::function<bool(const PieceSink&)>;

// False after any refusal or failure, with `error` one line that names the
// file; the target is then as it was and no temporary file is left, except
// when the new file is in place but its directory could not be flushed.
bool replace_file(const std::string& path, std::span<const std::byte> bytes, std::string& error);
// The same for a file made piece by piece, which never needs to be whole in memory.
bool replace_file(const std::string& path, const Producer& produce, std::string& error);

}  // namespace output_file
