#include "jamofont/files/output_file.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "jamofont/files/reasons.hpp"

namespace output_file {
namespace {

std::vector<std::pair<host::FileIdentity, std::string>> inputs;

bool fail(std::string& error, const std::string& message)
{
    error = message;
    return false;
}

// Where the reason is one the user can act on, "WHAT: why"; else WHAT.
std::string with_reason(const std::string& what)
{
    if (host::last_reason() == host::Reason::not_found) {
        // The folder that was to hold the file that receives the result.
        const std::string_view folder = host::folder_of(host::receiving_file());
        if (folder.empty()) return what;
        return what + ": the folder " + std::string(folder) + " does not exist";
    }
    const std::string_view why = reasons::words(host::last_reason());
    return why.empty() ? what : what + ": " + std::string(why);
}

// The temporary file, if any, goes with every failure, the exceptions of
// the producer and of the heap included; once moved it is no longer one.
struct TemporaryFile {
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { host::discard_temporary(); }

    // A failure once the temporary file exists: it is removed, and named
    // where it could not be.
    bool fail(std::string& error, const std::string& message) const
    {
        if (host::discard_temporary()) return output_file::fail(error, message);
        return output_file::fail(error, message + "; the temporary file " +
                                            std::string(host::left_behind()) +
                                            " is left behind and could not be removed");
    }
};

// The name of the input that `identity` is, if it is one; or, with its
// volume unknown, that it may be.
const std::string* input_named(const host::FileIdentity& identity, bool volume_known = true)
{
    for (const auto& [input, name] : inputs)
        if (volume_known ? host::same_file(input, identity)
                         : host::same_file_on_a_volume(input, identity))
            return &name;
    return nullptr;
}

std::string cannot_tell(const std::string& name)
{
    return "can't tell whether standard output is " + name +
           " itself; write the result to a file named with -o";
}

// What standard output must be before anything goes there.
bool check_standard_output(Content content, std::string& error)
{
    // "> F.hfn" is gone before the run, but "1<> F.hfn" or ">> F.hfn" would
    // write the result into the font itself.  A file that can't be told
    // from an input may be that input.
    host::FileIdentity output;
    switch (host::identify_standard_output(output)) {
        case host::OutputFile::none:
            break;
        case host::OutputFile::identified:
            if (const std::string* name = input_named(output))
                return fail(error, "standard output is " + *name +
                                       " itself; write the result to "
                                       "another file");
            break;
        case host::OutputFile::file_only:
            if (const std::string* name = input_named(output, false))
                return fail(error, cannot_tell(*name));
            break;
        case host::OutputFile::unknown:
            if (!inputs.empty()) return fail(error, cannot_tell(inputs.front().second));
            break;
    }
    // An image or a font would reach the terminal as raw bytes, which may
    // well hold the terminal's own control sequences.
    if (content == Content::binary && host::standard_output_terminal().is_terminal)
        return fail(error,
                    "standard output is a terminal; with -o - send it to a file or a "
                    "pipe");
    return true;
}

// The result to standard output, once check_standard_output has passed it.
bool send_to_standard_output(const Producer& produce, std::string& error)
{
    const bool written = produce(
        [](std::span<const std::byte> piece) { return host::write_standard_output_bytes(piece); });
    return written || fail(error, "can't write to standard output");
}

// What the target must be before anything is written; the host then holds
// the file that receives the result.
bool check_target(const std::string& path, std::string& error)
{
    // The same refusals as jamopad's, since the host's safe replacement is shared.
    switch (host::examine_target(path.c_str())) {
        case host::TargetState::replaceable:
            break;
        case host::TargetState::read_only:
            return fail(error, path + " is read-only");
        case host::TargetState::not_regular:
            if (host::last_reason() == host::Reason::descriptor_link)
                return fail(error, path +
                                       " leads to an open file descriptor, not to a file; "
                                       "-o - writes to standard output");
            return fail(error, path + " is not a regular file");
        case host::TargetState::unreachable:
            return fail(error, with_reason("can't write " + path));
    }
    // Refused before anything is written: the result would take the place
    // of the font it is made from.
    host::FileIdentity target;
    if (host::target_identity(target))
        if (const std::string* name = input_named(target))
            return fail(error, path + " is " + *name +
                                   " itself; write the result to another "
                                   "file");
    return true;
}

}  // namespace

bool keep_streams_out(const host::FileIdentity& identity, const std::string& name,
                      std::string& error)
{
    // A warning or a refusal would go into the file itself, and no word of
    // this one may; nor where the file may be it (Wine: its ID alone).
    host::FileIdentity stream;
    const host::OutputFile kind = host::identify_standard_error(stream);
    if (kind == host::OutputFile::unknown) return fail(error, name + ": can't read it");
    if ((kind == host::OutputFile::identified && host::same_file(stream, identity)) ||
        (kind == host::OutputFile::file_only && host::same_file_on_a_volume(stream, identity))) {
        host::withhold_standard_error();
        return fail(error, "standard error is " + name + " itself; send it to another file");
    }
    // A report or a result would.
    const host::OutputFile output = host::identify_standard_output(stream);
    if (output == host::OutputFile::unknown) return fail(error, name + ": can't read it");
    if (output == host::OutputFile::identified && host::same_file(stream, identity))
        return fail(error,
                    "standard output is " + name + " itself; write the result to another file");
    if (output == host::OutputFile::file_only && host::same_file_on_a_volume(stream, identity))
        return fail(error, cannot_tell(name));
    return true;
}

bool protect_input(const host::FileIdentity& identity, const std::string& name, std::string& error)
{
    inputs.emplace_back(identity, name);
    return keep_streams_out(identity, name, error);
}

namespace {

bool replace_file(const std::string& path, const Producer& produce, const BeforeMove& before_move,
                  std::string& error)
{
    if (!check_target(path, error)) return false;
    // Beside the file that receives the result, not beside a link to it.
    const TemporaryFile temporary;
    if (!host::create_temporary()) {
        const host::Reason reason = host::last_reason();
        if (reason == host::Reason::unknown)
            return fail(error, "can't create a temporary file beside " +
                                   std::string(host::receiving_file()));
        return fail(error, with_reason("can't write " + path));
    }
    const bool written = produce([](std::span<const std::byte> piece) {
        const std::array<std::span<const std::byte>, 1> pieces{piece};
        return host::write_temporary(pieces);
    });
    if (!written) return temporary.fail(error, "can't write " + path);
    if (!host::flush_temporary()) return temporary.fail(error, "can't write " + path);
    std::string message;
    if (before_move && !before_move(message)) return temporary.fail(error, message);
    if (!host::replace_target()) return temporary.fail(error, with_reason("can't replace " + path));
    if (!host::sync_target_directory()) {
        error = "the new file " + path + " is in place but may not be on disk yet";
        return false;
    }
    return true;
}

}  // namespace

bool replace_file(const std::string& path, const Producer& produce, std::string& error)
{
    return replace_file(path, produce, nullptr, error);
}

bool replace_file(const std::string& path, std::span<const std::byte> bytes, std::string& error)
{
    return replace_file(
        path, [bytes](const PieceSink& write) { return write(bytes); }, error);
}

namespace {

// The result to its file or to standard output, and `before_move` (if any)
// once it is ready, before it takes a file's place or goes out.
bool write_result(const std::string& path, Content content, const Producer& produce,
                  const BeforeMove& before_move, std::string& error)
{
    if (path != standard_output_name) return replace_file(path, produce, before_move, error);
    if (!check_standard_output(content, error)) return false;
    std::string message;
    if (before_move && !before_move(message)) return fail(error, message);
    return send_to_standard_output(produce, error);
}

}  // namespace

bool write_result(const std::string& path, Content content, const Producer& produce,
                  std::string& error)
{
    return write_result(path, content, produce, nullptr, error);
}

bool write_result(const std::string& path, Content content, std::span<const std::byte> bytes,
                  std::string& error)
{
    return write_result(path, content, bytes, nullptr, error);
}

bool write_result(const std::string& path, Content content, std::span<const std::byte> bytes,
                  const BeforeMove& before_move, std::string& error)
{
    return write_result(
        path, content, [bytes](const PieceSink& write) { return write(bytes); }, before_move,
        error);
}

bool check_result(const std::string& path, Content content, std::string& error)
{
    if (path == standard_output_name) return check_standard_output(content, error);
    return check_target(path, error);
}

bool same_result(const std::string& a, const std::string& b)
{
    host::FileIdentity first, second;
    if (a == standard_output_name || b == standard_output_name) {
        if (a == b) return true;
        // "-o - --diff pic.png > pic.png": the one would be written into the
        // file that the other replaces.
        const host::OutputFile kind = host::identify_standard_output(first);
        host::examine_target((a == standard_output_name ? b : a).c_str());
        if (!host::target_identity(second)) return false;
        return (kind == host::OutputFile::identified && host::same_file(first, second)) ||
               (kind == host::OutputFile::file_only && host::same_file_on_a_volume(first, second));
    }
    host::examine_target(a.c_str());
    const bool first_exists = host::target_identity(first);
    const std::string first_receiving(host::receiving_file());
    host::examine_target(b.c_str());
    const bool second_exists = host::target_identity(second);
    if (first_exists && second_exists) return host::same_file(first, second);
    if (first_exists || second_exists) return false;
    // Neither exists yet: where the host would make each.
    return host::same_new_file(first_receiving, host::receiving_file());
}

void protect_written(const std::string& path, const std::string& name)
{
    host::FileIdentity identity;
    if (path == standard_output_name) return;
    host::examine_target(path.c_str());
    if (host::target_identity(identity)) inputs.emplace_back(identity, name);
}

}  // namespace output_file
