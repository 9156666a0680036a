// jamofont: shows an 8x4x4 Hangul font, composes text with it, exports it
// to the bitmap formats other programs read, and makes one from them.
//
// Each command is a straight run: load the font, draw or export it, then
// write the result safely or print it.  A failure is one message and
// status 1; a usage error is a message, the command's usage, and status 2.
#include <exception>
#include <new>
#include <string>

#include "common/host.hpp"
#include "jamofont/cli/command.hpp"
#include "jamofont/cli/command_line.hpp"
#include "jamofont/cli/messages.hpp"

namespace {

// Setting the parser up takes memory too, so it is inside the handlers.
int run(int argc, char** argv)
{
    try {
        cli::Options options;
        const cli::Command* command = cli::parse_command_line(argc, argv, options);
        if (command == nullptr) return 0;  // the help or the version
        try {
            command->run(options);
        } catch (cli::UsageError& error) {
            error.command = command;
            throw;
        }
        return 0;
    } catch (const cli::UsageError& error) {
        host::write_standard_error("jamofont: " + cli::visible(error.message) + "\n" +
                                   cli::usage_of(error.command));
        return 2;
    } catch (const cli::Failure& failure) {
        cli::say(failure.message);
    } catch (const std::bad_alloc&) {
        cli::say("out of memory");
    } catch (const std::exception& error) {
        cli::say(error.what());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    host::start_process(argc, argv, host::ArgumentPatterns::literal);
    return run(argc, argv);
}
