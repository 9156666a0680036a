// The work folder of other programs, on every host.
#include <filesystem>
#include <random>
#include <system_error>

#include "common/host.hpp"
#include "jamofont/files/programs.hpp"

namespace programs {
namespace {

// A path as UTF-8 (on Windows, path::string() is in the ANSI code page).
std::string utf8_of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The inverse of utf8_of: char8_t marks the bytes as UTF-8, where plain char would be taken as the
// ANSI code page on Windows.
std::filesystem::path native(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool WorkFolder::start(std::string& reason)
{
    std::error_code failure;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    std::random_device random;
    // create_directory gives false without an error when a folder of that name exists, so another
    // random name is tried; an error ends the loop at once.
    for (int attempt = 0; !failure && attempt < 16; ++attempt) {
        const std::filesystem::path folder =
            temporary / ("jamofont-reading-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder, failure)) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failure);
            path_ = utf8_of(folder);
            remove_at_interrupt(path_);
            return true;
        }
    }
    // With all 16 names taken there is no error to add, and the reason ends without a colon.
    reason = "can't make a folder for the reader's images in the temporary folder" +
             (failure ? ": " + failure.message() : std::string());
    return false;
}

WorkFolder::~WorkFolder()
{
    // Still empty when start was not called or failed: there is no folder to remove.
    if (path_.empty()) return;
    remove_at_interrupt({});
    std::error_code ignored;
    std::filesystem::remove_all(native(path_), ignored);
}

std::string WorkFolder::path_of(const std::string& name) const
{
    // The name must be relative: operator/ drops the folder when its right side is absolute.
    return utf8_of(native(path_) / native(name));
}

bool WorkFolder::write(const std::string& name, std::span<const std::byte> bytes) const
{
    return host::write_new_file(path_of(name).c_str(), bytes);
}

void WorkFolder::clear() const
{
    // A folder that can't be opened gives an empty loop, and an entry that can't be removed is
    // passed over.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(native(path_), ignored))
        std::filesystem::remove(entry.path(), ignored);
}

}  // namespace programs
