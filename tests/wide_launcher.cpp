// Runs a Windows program with arguments no Unix command line can carry:
// "\uXXXX" in an argument stands for that UTF-16 unit, a lone surrogate
// included.  Under Wine the command line from Unix is always valid text.
//
//     wide_launcher PROGRAM ARGUMENT...
//
// Every argument is passed in double quotes, so none may hold one.  The
// program shares this one's standard handles; its exit status is returned.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::wstring decoded(const char* text)
{
    std::wstring units;
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '\\' && c[1] == 'u' && std::strlen(c) >= 6) {
            units += static_cast<wchar_t>(std::strtoul(std::string(c + 2, 4).c_str(), nullptr, 16));
            c += 5;
        } else {
            units += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        }
    }
    return units;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: wide_launcher PROGRAM ARGUMENT...\n", stderr);
        return 2;
    }
    std::wstring command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += L' ';
        command_line += L'"' + decoded(argv[i]) + L'"';
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "wide_launcher: can't run %s (error %lu)\n", argv[1],
                     GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
