#include "jamofont/cli/command_line.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host.hpp"
#include "jamofont/cli/messages.hpp"
#include "jamofont/cli/steps.hpp"
#include "version.hpp"  // generated

namespace cli {

std::string usage_of(const Command* command)
{
    if (command != nullptr) return "Usage: " + std::string(command->usage) + "\n";
    std::string lines;
    for (const Command* each : commands)
        lines += (lines.empty() ? "Usage: " : "       ") + std::string(each->usage) + "\n";
    return lines;
}

namespace {

const Command* command_of(const CLI::App* app)
{
    for (const Command* command : commands)
        if (app->get_name() == command->name) return command;
    return nullptr;
}

// The help shows the same usage as a usage error does.
class Formatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override
    {
        return usage_of(command_of(app));
    }
    // A positional's name says it all.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_positional() ? std::string() : CLI::Formatter::make_option_opts(option);
    }
};

// How many single edits (insertions, deletions, substitutions and swaps of
// neighbours) make one word the other.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The nearest of `known` to `word`, at most two edits away; empty if none is.
std::string nearest(std::string_view word, const std::vector<std::string>& known)
{
    std::string closest;
    std::size_t distance = 3;
    for (const std::string& each : known)
        if (each.size() > 2 && edit_distance(word, each) < distance) {
            distance = edit_distance(word, each);
            closest = each;
        }
    return closest;
}

// The names an option goes by: "-o", "--output".
std::vector<std::string> option_names(const CLI::Option& option)
{
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
    return names;
}

// Words of `command` that are no option and that its positionals did not
// take (`marked`: after "--"), told with the slip they likely are: a
// misspelt command, a command after its font, a file to write without -o.
[[noreturn]] void refuse_unexpected(const CLI::App& app, const CLI::App& command,
                                    const std::vector<std::string>& extras, bool marked,
                                    bool command_first)
{
    const std::vector<CLI::App*> given = app.get_subcommands();
    if (&command == &app && given.empty()) {
        std::vector<std::string> names;
        for (const Command* each : commands) names.emplace_back(each->name);
        const std::string closest = nearest(extras.front(), names);
        if (!closest.empty())
            throw UsageError{"unknown command " + extras.front() + "; did you mean " + closest +
                             "?"};
        throw UsageError{"unknown command " + extras.front() + " (sheet, text, export or import)"};
    }
    // "jamofont FONT sheet".
    if (&command == &app && !command_first) {
        std::string words = given.front()->get_name();
        for (const std::string& word : extras) words += " " + word;
        throw UsageError{"the command goes first: jamofont " + words, command_of(given.front())};
    }
    std::string list;
    for (const std::string& word : extras) list += (list.empty() ? "" : " ") + word;
    std::string hint = marked ? "; options go before '--'" : "";
    // "import a.bdf a.hfn": the file to write, without its -o.  Only where
    // the command needs one, or the word is named as the picture it writes.
    if (!marked && extras.size() == 1)
        for (const CLI::Option* option : command.get_options())
            if (std::ranges::count(option->get_lnames(), "output") > 0 && option->count() == 0 &&
                (option->get_required() || extension_of(extras.front()) == "png"))
                hint = "; did you mean -o " + extras.front() + "?";
    throw UsageError{(extras.size() > 1 ? "the following arguments were not expected: "
                                        : "the following argument was not expected: ") +
                     list + hint};
}

// The arguments the parser took for no option and no positional of
// `command`, in the order given, told as a usage error.  An unknown option
// is told first, with the option meant where it is close, or the command
// that has it.
void refuse_extras(const CLI::App& app, const CLI::App& command, bool command_first)
{
    // An option of the command at hand, or of the command that was given,
    // stands among the extras where only arguments could be: after "--",
    // or past the last positional.
    const auto of_a_parsed_command = [&](const std::string& word) {
        const std::string_view name = std::string_view(word).substr(0, word.find('='));
        for (const CLI::App* parsed : app.get_subcommands())
            for (const CLI::Option* option : parsed->get_options())
                for (const std::string& option_name : option_names(*option))
                    if (option_name == name) return true;
        return false;
    };
    std::vector<std::string> extras;
    bool marked = false;
    std::optional<std::string> unknown;
    for (const std::string& word : command.remaining()) {
        // After "--" every word is an argument, even one that looks like an option.
        if (word == "--" && !marked) {
            marked = true;
            continue;
        }
        if (!marked && !unknown && word.size() > 1 && word[0] == '-' && !of_a_parsed_command(word))
            unknown = word;
        extras.push_back(word);
    }
    if (extras.empty()) return;
    // "jamofont exprot F -o F.bdf": the command, before its options.
    const bool no_command = &command == &app && app.get_subcommands().empty();
    if (!unknown || (no_command && !extras.front().starts_with('-')))
        refuse_unexpected(app, command, extras, marked, command_first);
    const std::string_view name = std::string_view(*unknown).substr(0, unknown->find('='));
    std::vector<std::string> known;
    for (const CLI::Option* option : command.get_options())
        for (const std::string& each : option_names(*option)) known.push_back(each);
    const std::string closest = nearest(name, known);
    if (!closest.empty())
        throw UsageError{"unknown option " + std::string(name) + "; did you mean " + closest + "?"};
    std::vector<std::string> owners;
    for (const CLI::App* other : app.get_subcommands({}))
        for (const CLI::Option* option : other->get_options())
            if (other != &command && std::ranges::count(option_names(*option), name) > 0)
                owners.push_back(other->get_name());
    if (!owners.empty()) {
        std::string list = owners.front();
        for (std::size_t i = 1; i < owners.size(); ++i)
            list += (i + 1 < owners.size() ? ", " : " and ") + owners[i];
        throw UsageError{std::string(name) + " is an option of " + list + ", not of " +
                         (&command == &app ? std::string("jamofont") : command.get_name())};
    }
    if (command.get_name() == "text")
        throw UsageError{"unknown option " + std::string(name) +
                         "; a TEXT that begins with '-' goes after '--'"};
    throw UsageError{"unknown option " + std::string(name)};
}

// Refused before parsing: "-o=x.bdf" would be the option -o with the value
// "=x.bdf", a file no one meant to make.  "--output=x.bdf" is fine.
void refuse_short_option_with_equals(const std::vector<const CLI::App*>& apps, int argc,
                                     char** argv)
{
    const auto takes_a_value = [&](char letter) {
        for (const CLI::App* command : apps)
            for (const CLI::Option* option : command->get_options())
                if (option->get_items_expected_max() > 0 &&
                    std::ranges::count(option->get_snames(), std::string(1, letter)) > 0)
                    return true;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return;
        if (word.size() > 2 && word[0] == '-' && word[1] != '-' && word[2] == '=' &&
            takes_a_value(word[1]))
            throw UsageError{std::string(word) + ": a short option takes its value without '=' (" +
                             std::string(word.substr(0, 2)) + " " + std::string(word.substr(3)) +
                             ")"};
    }
}

// Refused before parsing: the parser would take "--output=" with nothing
// after the '=' as the option alone, and the next word as its value.
void refuse_empty_long_values(const std::vector<const CLI::App*>& apps, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return;
        if (!word.starts_with("--") || !word.ends_with('=') || word.find('=') != word.size() - 1)
            continue;
        const std::string name(word.substr(2, word.size() - 3));
        for (const CLI::App* command : apps)
            for (const CLI::Option* option : command->get_options())
                if (option->get_items_expected_max() > 0 &&
                    std::ranges::count(option->get_lnames(), name) > 0)
                    throw UsageError{"--" + name +
                                     (name == "output" || name == "diff" ? " needs a file name"
                                                                         : " needs a value") +
                                     ", not an empty one"};
    }
}

// An option given more than once: the parser would take the last, but
// the user surely meant only one of them.  An option that takes them all
// (--include) is meant to be repeated.
void refuse_repeated_options(const CLI::App& command)
{
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() < 2 ||
            option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll)
            continue;
        throw UsageError{option->get_name() + " is given " +
                         (option->count() == 2 ? std::string("twice")
                                               : std::to_string(option->count()) + " times")};
    }
}

// (Not get_option_no_throw, which cannot tell the heap running out.)
void refuse_empty_file_names(const std::vector<const CLI::App*>& apps, const Options& options)
{
    for (const CLI::App* command : apps)
        for (const CLI::Option* option : command->get_options())
            for (const auto& [name, value] :
                 {std::pair{"output", &options.output}, std::pair{"diff", &options.diff}})
                if (std::ranges::count(option->get_lnames(), name) > 0 && option->count() > 0 &&
                    value->empty())
                    throw UsageError{"--" + std::string(name) +
                                     " needs a file name, not an empty one"};
}

// The parser's messages begin a sentence; here they follow "jamofont: ".
std::string parser_message(std::string message)
{
    if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && message[1] >= 'a' &&
        message[1] <= 'z')
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

// Whether the first word that is not an option names a command, as in
// "jamofont sheet FONT" and not "jamofont FONT sheet".
bool first_word_is_a_command(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return false;
        if (word.starts_with('-')) continue;
        return std::ranges::any_of(commands,
                                   [&](const Command* command) { return word == command->name; });
    }
    return false;
}

// Help and the version go to standard output, which must take them.
void print(std::string_view text)
{
    if (!host::write_standard_output(text)) throw Failure{"can't write to standard output"};
}

const Command* parse(int argc, char** argv, Options& options)
{
    CLI::App app(
        "Show an 8x4x4 Hangul bitmap font, compose Hangul text with it, export it to "
        "the formats other programs read, and make one from them.",
        "jamofont");
    const auto formatter = std::make_shared<Formatter>();
    formatter->label("Positionals", "Arguments");
    app.formatter(formatter);
    // "/name" is a path on every host, never an option.
    app.allow_windows_style_options(false);
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", "jamofont " + std::string(version::project_version),
                         "Print the version and exit");
    // Told here, in order and in words of this program's own: see refuse_extras.
    app.allow_extras();
    // Told here too: see refuse_repeated_options.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // The commands take their group from here as they are added.
    app.group("Commands");
    for (const Command* command : commands)
        command->declare(
            *app.add_subcommand(std::string(command->name), std::string(command->description)),
            options);
    // Only the overall help; each command's is its own.
    app.footer(
        "Without -o, sheet and text draw in the terminal. 'jamofont COMMAND --help' "
        "tells more of each; the manual is jamofont(1).");

    // Such an argument stands for text that was never typed.
    if (!host::arguments_are_unicode())
        throw UsageError{"an argument is not valid Unicode (an unpaired surrogate)"};
    // The program and each of its commands.
    std::vector<const CLI::App*> apps = {&app};
    for (const CLI::App* command : app.get_subcommands({})) apps.push_back(command);
    refuse_short_option_with_equals(apps, argc, argv);
    const bool command_first = first_word_is_a_command(argc, argv);
    refuse_empty_long_values(apps, argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::string help = app.help();
        if (!help.ends_with('\n')) help += '\n';
        print(help);
        return nullptr;
    } catch (const CLI::CallForVersion& version) {
        print(std::string(version.what()) + "\n");
        return nullptr;
    } catch (const CLI::ParseError& error) {
        // An unknown option is the likelier cause of a missing argument.
        for (const CLI::App* command : apps) refuse_extras(app, *command, command_first);
        throw UsageError{parser_message(error.what())};
    }
    for (const CLI::App* command : apps) {
        refuse_extras(app, *command, command_first);
        refuse_repeated_options(*command);
    }
    refuse_empty_file_names(apps, options);
    for (const CLI::App* command : app.get_subcommands())
        if (const Command* named = command_of(command)) return named;
    throw UsageError{"a command is needed: sheet, text, export or import"};
}

}  // namespace

const Command* command_named_in(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        for (const Command* command : commands)
            if (word == command->name) return command;
    }
    return nullptr;
}

const Command* parse_command_line(int argc, char** argv, Options& options)
{
    try {
        return parse(argc, argv, options);
    } catch (UsageError& error) {
        if (error.command == nullptr) error.command = command_named_in(argc, argv);
        throw;
    }
}

}  // namespace cli
