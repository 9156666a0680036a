// Other programs, run on Windows with CreateProcessW.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cwchar>

#include "common/host.hpp"
#include "jamofont/files/programs.hpp"

namespace programs {
namespace {

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
    return text;
}

// One argument as CommandLineToArgvW and the C runtime read it back: in
// quotes, with a quote and the backslashes before one, or before the
// closing quote, doubled.
void append_argument(std::wstring& line, const std::wstring& argument)
{
    if (!line.empty()) line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The program as a full path, found on PATH alone, never in the current
// folder or jamofont's own (where CreateProcessW would look first); with
// ".exe" where its name has no extension.  Empty when it is not there.
std::wstring found_on_path(const std::string& program)
{
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    const std::wstring name = wide(program);
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return {};
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = SearchPathW(path.c_str(), name.c_str(), L".exe", DWORD(full.size()),
                                         full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// The job that the programs run in: it ends them when jamofont ends, however
// it ends, as the last handle to it closes.  jamofont joins it too, so that
// a program is in it from its start, even one that an interrupt meets half
// made; where jamofont can't (a job of its own that forbids it), each
// program joins it while it is still suspended.
HANDLE job = nullptr;
bool in_job_ourselves = false;

HANDLE the_job()
{
    if (job != nullptr) return job;
    job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    in_job_ourselves = AssignProcessToJobObject(job, GetCurrentProcess()) != 0;
    return job;
}

// The programs running, for the interrupt to end (nullptr for a free slot);
// the main thread, which alone changes them, stands stopped while it reads.
std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> running_programs{};

std::array<wchar_t, 32768> interrupt_folder{};

// From the console's handler thread: the programs end, then their folder
// goes, once they have let go of its files.
void end_and_remove()
{
    for (const HANDLE program : running_programs)
        if (program != nullptr) TerminateProcess(program, 1);
    for (const HANDLE program : running_programs)
        if (program != nullptr) WaitForSingleObject(program, 1000);
    if (interrupt_folder[0] == L'\0') return;
    std::wstring pattern = std::wstring(interrupt_folder.data()) + L"\\*";
    for (int attempt = 0; attempt < 20; ++attempt) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (std::wcscmp(found.cFileName, L".") != 0 &&
                    std::wcscmp(found.cFileName, L"..") != 0)
                    DeleteFileW(
                        (std::wstring(interrupt_folder.data()) + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        if (RemoveDirectoryW(interrupt_folder.data())) return;
        Sleep(50);
    }
}

}  // namespace

std::vector<int> run_all(const std::vector<Command>& commands, const Running& how)
{
    host::set_interrupt_cleanup(end_and_remove);
    // The children inherit jamofont's environment.
    for (const auto& [name, value] : how.setting)
        SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nothing =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    const std::wstring folder = wide(how.folder);
    const HANDLE in = the_job();
    std::vector<int> status(commands.size(), not_started);
    std::vector<HANDLE> running;
    std::vector<std::size_t> which;
    std::vector<std::chrono::steady_clock::time_point> ends;
    std::vector<bool> ended;
    const auto forget = [&](std::size_t k) {
        std::replace(running_programs.begin(), running_programs.end(), running[k], HANDLE{});
        CloseHandle(running[k]);
        running.erase(running.begin() + std::ptrdiff_t(k));
        which.erase(which.begin() + std::ptrdiff_t(k));
        ends.erase(ends.begin() + std::ptrdiff_t(k));
        ended.erase(ended.begin() + std::ptrdiff_t(k));
    };
    // Reaps one, ending those over their time meanwhile.
    const auto wait_one = [&] {
        for (;;) {
            const DWORD index = WaitForMultipleObjects(DWORD(running.size()), running.data(), FALSE,
                                                       how.timeout.count() > 0 ? 100 : INFINITE);
            if (index < WAIT_OBJECT_0 + running.size()) {
                const std::size_t k = index - WAIT_OBJECT_0;
                DWORD code = 0;
                status[which[k]] = ended[k]                                ? timed_out
                                   : GetExitCodeProcess(running[k], &code) ? int(code)
                                                                           : not_started;
                forget(k);
                return true;
            }
            if (index != WAIT_TIMEOUT) return false;
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t k = 0; k < running.size(); ++k)
                if (!ended[k] && now >= ends[k]) {
                    TerminateProcess(running[k], 1);
                    ended[k] = true;
                }
        }
    };
    // WaitForMultipleObjects takes at most 64 handles.
    const std::size_t limit = std::clamp<std::size_t>(how.at_once, 1, MAXIMUM_WAIT_OBJECTS);
    for (std::size_t k = 0; k < commands.size() && nothing != INVALID_HANDLE_VALUE; ++k) {
        while (running.size() >= limit && wait_one()) {
        }
        if (commands[k].empty()) continue;
        const std::wstring program = found_on_path(commands[k][0]);
        if (program.empty()) continue;
        std::wstring line;
        append_argument(line, program);
        for (std::size_t w = 1; w < commands[k].size(); ++w)
            append_argument(line, wide(commands[k][w]));
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = start.hStdOutput = start.hStdError = nothing;
        PROCESS_INFORMATION process{};
        // Suspended until it is in the job, so that nothing it starts escapes it.
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &start, &process)) {
            if (in == nullptr ||
                (!in_job_ourselves && !AssignProcessToJobObject(in, process.hProcess))) {
                TerminateProcess(process.hProcess, 1);
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
                continue;
            }
            *std::find(running_programs.begin(), running_programs.end(), HANDLE{}) =
                process.hProcess;
            ResumeThread(process.hThread);
            CloseHandle(process.hThread);
            running.push_back(process.hProcess);
            which.push_back(k);
            ends.push_back(std::chrono::steady_clock::now() + how.timeout);
            ended.push_back(false);
        }
    }
    while (!running.empty() && wait_one()) {
    }
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    return status;
}

std::size_t processors()
{
    DWORD_PTR process_mask = 0, system_mask = 0;
    std::size_t count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        for (; process_mask; process_mask &= process_mask - 1) ++count;
    return std::max<std::size_t>(count, 1);
}

void remove_at_interrupt(const std::string& folder)
{
    host::set_interrupt_cleanup(end_and_remove);
    const std::wstring name = wide(folder);
    interrupt_folder[0] = L'\0';
    if (name.size() < interrupt_folder.size()) {
        std::copy(name.begin(), name.end(), interrupt_folder.begin());
        interrupt_folder[name.size()] = L'\0';
    }
}

}  // namespace programs
