// Other programs, run on Windows with CreateProcessW.
#include <windows.h>

#include <algorithm>

#include "jamofont/files/programs.hpp"

namespace programs {
namespace {

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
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

}  // namespace

std::vector<int> run_all(const std::vector<Command>& commands,
                         const std::vector<std::pair<std::string, std::string>>& setting,
                         std::size_t at_once)
{
    // The children inherit jamofont's environment.
    for (const auto& [name, value] : setting)
        SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                       OPEN_EXISTING, 0, nullptr);
    std::vector<int> status(commands.size(), not_started);
    std::vector<HANDLE> running;
    std::vector<std::size_t> which;
    const auto wait_one = [&] {
        const DWORD index = WaitForMultipleObjects(DWORD(running.size()), running.data(), FALSE,
                                                   INFINITE);
        if (index >= WAIT_OBJECT_0 + running.size()) return false;
        const std::size_t k = index - WAIT_OBJECT_0;
        DWORD code = 0;
        status[which[k]] = GetExitCodeProcess(running[k], &code) ? int(code) : not_started;
        CloseHandle(running[k]);
        running.erase(running.begin() + std::ptrdiff_t(k));
        which.erase(which.begin() + std::ptrdiff_t(k));
        return true;
    };
    // WaitForMultipleObjects takes at most 64 handles.
    const std::size_t limit = std::clamp<std::size_t>(at_once, 1, MAXIMUM_WAIT_OBJECTS);
    for (std::size_t k = 0; k < commands.size() && nothing != INVALID_HANDLE_VALUE; ++k) {
        while (running.size() >= limit && wait_one()) {}
        if (commands[k].empty()) continue;
        std::wstring line;
        for (const std::string& word : commands[k]) append_argument(line, wide(word));
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = start.hStdOutput = start.hStdError = nothing;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &start, &process)) {
            CloseHandle(process.hThread);
            running.push_back(process.hProcess);
            which.push_back(k);
        }
    }
    while (!running.empty() && wait_one()) {}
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

}  // namespace programs
