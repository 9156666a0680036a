// A stand-in for Tesseract in the Windows suite, where the real one is not
// what is tested: it notes that it ran (a file named by its process ID in
// FAKE_LOG), then, as FAKE_MODE says, hangs, or reads FAKE_PAGE in every
// image of its list (`tesseract LIST BASE ...` writes BASE.txt).
#include <windows.h>

#include <fstream>
#include <string>

namespace {

std::wstring variable(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::string utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(std::size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    // The suite's paths are ASCII.
    std::ofstream(utf8(variable(L"FAKE_LOG")) + "\\" + std::to_string(GetCurrentProcessId()))
        << "ran\n";
    if (variable(L"FAKE_MODE") == L"hang") Sleep(INFINITE);
    std::ifstream list(argv[1]);
    std::string name, pages;
    const std::string page = utf8(variable(L"FAKE_PAGE"));
    while (std::getline(list, name))
        if (!name.empty()) pages += page + "\n\f";
    std::ofstream(std::string(argv[2]) + ".txt", std::ios::binary) << pages;
    return 0;
}
