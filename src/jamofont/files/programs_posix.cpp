// Other programs, run on POSIX hosts with posix_spawnp.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "jamofont/files/programs.hpp"

extern char** environ;

namespace programs {
namespace {

// jamofont's environment with `setting` in place of any same names.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& setting)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : setting)
            replaced = replaced || text.starts_with(name + "=");
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : setting) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<int> run_all(const std::vector<Command>& commands,
                         const std::vector<std::pair<std::string, std::string>>& setting,
                         std::size_t at_once)
{
    std::vector<std::string> environment = environment_with(setting);
    std::vector<char*> envp = pointers_to(environment);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    std::vector<int> status(commands.size(), not_started);
    std::map<pid_t, std::size_t> running;
    const auto wait_one = [&] {
        int how = 0;
        pid_t pid;
        while ((pid = waitpid(-1, &how, 0)) < 0 && errno == EINTR) {}
        if (pid < 0) return false;
        const auto found = running.find(pid);
        if (found == running.end()) return true;
        status[found->second] = WIFEXITED(how) ? WEXITSTATUS(how) : 128 + WTERMSIG(how);
        running.erase(found);
        return true;
    };
    for (std::size_t k = 0; k < commands.size(); ++k) {
        while (running.size() >= std::max<std::size_t>(at_once, 1) && wait_one()) {}
        std::vector<std::string> words = commands[k];
        std::vector<char*> argv = pointers_to(words);
        pid_t pid;
        if (!words.empty() &&
            posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data()) == 0)
            running[pid] = k;
    }
    while (!running.empty() && wait_one()) {}
    posix_spawn_file_actions_destroy(&quiet);
    return status;
}

std::size_t processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return std::size_t(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? std::size_t(online) : 1;
}

}  // namespace programs
