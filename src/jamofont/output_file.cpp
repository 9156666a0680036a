#include "jamofont/output_file.hpp"

#include <array>

#include "common/host.hpp"

namespace output_file {
namespace {

bool fail(std::string& error, const std::string& message)
{
    error = "jamofont: " + message;
    return false;
}

// The temporary file, if any, goes with every failure, the exceptions of
// the producer and of the heap included; once moved it is no longer one.
struct TemporaryFile {
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { host::discard_temporary(); }
};

}  // namespace

bool replace_file(const std::string& path, const Producer& produce, std::string& error)
{
    // The same refusals as jamopad's, since the host's safe replacement is shared.
    switch (host::examine_target(path.c_str())) {
    case host::TargetState::replaceable: break;
    case host::TargetState::read_only: return fail(error, path + " is read-only");
    case host::TargetState::not_regular: return fail(error, path + " is not a regular file");
    case host::TargetState::unreachable: return fail(error, "can't write " + path);
    }
    // Beside the file that receives the result, not beside a link to it.
    const TemporaryFile temporary;
    if (!host::create_temporary())
        return fail(error, "can't create a temporary file beside " +
                               std::string(host::receiving_file()));
    const bool written = produce([](std::span<const std::byte> piece) {
        const std::array<std::span<const std::byte>, 1> pieces{piece};
        return host::write_temporary(pieces);
    });
    if (!written) return fail(error, "can't write " + path);
    if (!host::flush_temporary()) return fail(error, "can't write " + path);
    if (!host::replace_target()) return fail(error, "can't replace " + path);
    if (!host::sync_target_directory()) {
        error = "jamofont: the new file " + path + " is in place but may not be on disk yet";
        return false;
    }
    return true;
}

bool replace_file(const std::string& path, std::span<const std::byte> bytes, std::string& error)
{
    return replace_file(
        path, [bytes](const PieceSink& write) { return write(bytes); }, error);
}

}  // namespace output_file
