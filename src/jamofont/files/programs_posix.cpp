// Other programs, run on POSIX hosts with posix_spawnp.
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "common/host.hpp"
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

// What an interrupt ends and removes, kept where its handler may read them:
// the process groups of the programs running (0 for a free slot), and the
// work folder.
constexpr std::size_t max_running = 64;
std::array<std::atomic<pid_t>, max_running> running_groups{};
std::array<char, PATH_MAX> interrupt_folder{};

// Async-signal-safe: kill, and the folder's names read with getdents64
// (readdir may take a lock).  The folder holds files alone.
void end_and_remove()
{
    for (std::atomic<pid_t>& group : running_groups)
        if (const pid_t id = group.load(); id > 0) kill(-id, SIGKILL);
    if (interrupt_folder[0] == '\0') return;
    const int folder = open(interrupt_folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) static char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                unlinkat(folder, name, 0);
            at += length;
        }
    }
    close(folder);
    rmdir(interrupt_folder.data());
}

void end_at_interrupt()
{
    host::set_interrupt_cleanup(end_and_remove);
}

// A free slot for a group, or none.
std::atomic<pid_t>* free_slot()
{
    for (std::atomic<pid_t>& group : running_groups)
        if (group.load() == 0) return &group;
    return nullptr;
}

void sleep_a_little()
{
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
}

}  // namespace

std::vector<int> run_all(const std::vector<Command>& commands, const Running& how)
{
    end_at_interrupt();
    std::vector<std::string> environment = environment_with(how.setting);
    std::vector<char*> envp = pointers_to(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!how.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.folder.c_str());
    // Each in a group of its own, so that the whole of a program (Tesseract
    // may start others) can be ended at once.
    // They start with the signal mask jamofont had, and with SIGPIPE and
    // SIGXFSZ, which jamofont ignores, as they are by default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t own_mask, defaults;
    sigprocmask(SIG_BLOCK, nullptr, &own_mask);
    posix_spawnattr_setsigmask(&attributes, &own_mask);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    struct Child {
        std::size_t command;
        std::atomic<pid_t>* slot;
        std::chrono::steady_clock::time_point ends;
        bool ended = false;
    };
    std::vector<int> status(commands.size(), not_started);
    std::map<pid_t, Child> running;
    // Reaps one child, waiting for it; ends those over their time meanwhile.
    // What it left running in its group is ended before it is reaped, while
    // no other process can take its ID.
    const auto wait_one = [&] {
        for (;;) {
            siginfo_t ended{};
            if (waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (const pid_t pid = ended.si_pid; pid != 0) {
                const auto found = running.find(pid);
                if (found != running.end()) {
                    kill(-pid, SIGKILL);
                    found->second.slot->store(0);
                }
                int how_ended = 0;
                while (waitpid(pid, &how_ended, 0) < 0 && errno == EINTR) {
                }
                if (found == running.end()) continue;
                const Child& child = found->second;
                status[child.command] = child.ended            ? timed_out
                                        : WIFEXITED(how_ended) ? WEXITSTATUS(how_ended)
                                                               : 128 + WTERMSIG(how_ended);
                running.erase(found);
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto& [id, child] : running)
                if (!child.ended && how.timeout.count() > 0 && now >= child.ends) {
                    kill(-id, SIGKILL);
                    child.ended = true;
                }
            sleep_a_little();
        }
    };
    const std::size_t limit = std::clamp<std::size_t>(how.at_once, 1, max_running);
    for (std::size_t k = 0; k < commands.size(); ++k) {
        while (running.size() >= limit && wait_one()) {
        }
        std::vector<std::string> words = commands[k];
        std::vector<char*> argv = pointers_to(words);
        std::atomic<pid_t>* const slot = free_slot();
        if (words.empty() || slot == nullptr) continue;
        // Held off while the group is made and noted, so that an interrupt
        // finds it.
        sigset_t interrupts, previous;
        sigfillset(&interrupts);
        sigprocmask(SIG_BLOCK, &interrupts, &previous);
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0) {
            slot->store(pid);
            running[pid] = {k, slot, std::chrono::steady_clock::now() + how.timeout};
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    while (!running.empty() && wait_one()) {
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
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

void remove_at_interrupt(const std::string& folder)
{
    end_at_interrupt();
    interrupt_folder[0] = '\0';
    if (folder.size() < interrupt_folder.size()) {
        std::memcpy(interrupt_folder.data() + 1, folder.data() + 1,
                    folder.empty() ? 0 : folder.size() - 1);
        interrupt_folder[folder.size()] = '\0';
        // The first byte last: the handler reads a whole path or none.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!folder.empty()) interrupt_folder[0] = folder[0];
    }
}

}  // namespace programs
