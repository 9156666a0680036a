#include "path_parts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace path_parts;

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
    unsigned flags;
};

// clang-format off
constexpr SplitCase split_cases[] = {
    {"FONT",              "",   "",         "FONT",   "",     4},
    {"FONT.HFN",          "",   "",         "FONT",   ".HFN", 6},
    {"FONT.",             "",   "",         "FONT",   ".",    6},
    {"A.B.C",             "",   "",         "A.B",    ".C",   6},
    {"C:FONT",            "C:", "",         "FONT",   "",     20},
    {"C:\\FONTS\\FONT.BIN", "C:", "\\FONTS\\", "FONT", ".BIN", 30},
    {"OLD.DIR\\FONT",     "",   "OLD.DIR\\", "FONT",  "",     12},
    {"a/b\\font",         "",   "a/b\\",    "font",   "",     12},
    {"DIR\\",             "",   "DIR\\",    "",       "",     8},
    {".hfn",              "",   "",         ".hfn",   "",     4},
    {"..",                "",   "",         "..",     "",     4},
    {"..x.y",             "",   "",         "..x",    ".y",   6},
    {"1:FONT",            "",   "",         "1:FONT", "",     4},
    {"",                  "",   "",         "",       "",     0},
    {"F*.HFN",            "",   "",         "F*",     ".HFN", 7},
    {"[:FONT",            "[:", "",         "FONT",   "",     21},
    {"A[B]\\FONT",        "",   "A[B]\\",   "FONT",   "",     13},
    // Every sign from "Z" to "a" makes a drive, and nothing outside that range.
    {"\\:X",              "\\:", "",        "X",      "",     20},
    {"`:X",               "`:", "",         "X",      "",     20},
    {"@:X",               "",   "",         "@:X",    "",     4},
    {"{:X",               "",   "",         "{:X",    "",     4},
    {"C:",                "C:", "",         "",       "",     16},
    {"F]",                "",   "",         "F]",     "",     4},
    {"F?",                "",   "",         "F?",     "",     5},
    {"dir/.profile",      "",   "dir/",     ".profile", "",   12},
    {"a.b/c",             "",   "a.b/",     "c",      "",     12},
};
// clang-format on

class SplitPath : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesThePartsAndJoinsBack)
{
    const SplitCase& c = GetParam();
    const PathParts parts = split_path(c.path);
    EXPECT_EQ(field_text(parts.drive), c.drive);
    EXPECT_EQ(field_text(parts.directory), c.directory);
    EXPECT_EQ(field_text(parts.name), c.name);
    EXPECT_EQ(field_text(parts.extension), c.extension);
    EXPECT_EQ(parts.flags, c.flags);
    EXPECT_FALSE(parts.has_overlong_part);

    PathField joined;
    ASSERT_TRUE(join_path(joined, field_text(parts.drive), field_text(parts.directory),
                          field_text(parts.name), field_text(parts.extension)));
    EXPECT_EQ(field_text(joined), c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPath, testing::ValuesIn(split_cases));

TEST(SplitPath, PartsAtTheirBoundsFitAndOneMoreIsCutShort)
{
    const std::string longest(255, 'n');
    for (const std::string& path : {longest, "d/" + longest, "x." + std::string(254, 'e'),
                                    std::string(254, 'd') + "/x"}) {
        EXPECT_FALSE(split_path(path).has_overlong_part) << path;
    }
    for (const std::string& path : {longest + "n", std::string(256, 'd') + "/x",
                                    "x." + std::string(255, 'e'), std::string(256, '.')}) {
        const PathParts parts = split_path(path);
        EXPECT_TRUE(parts.has_overlong_part) << path;
        EXPECT_EQ(parts.name[part_field_size - 1], '\0');
        EXPECT_EQ(parts.directory[part_field_size - 1], '\0');
        EXPECT_EQ(parts.extension[part_field_size - 1], '\0');
    }
}

TEST(JoinPath, TakesTheDriveLetterAndHoldsAtMost259Characters)
{
    PathField joined;
    ASSERT_TRUE(join_path(joined, "C:", "\\D\\", "FONT", ".fnt"));
    EXPECT_EQ(field_text(joined), "C:\\D\\FONT.fnt");

    const std::string name(255, 'n');
    ASSERT_TRUE(join_path(joined, "", "", name, ".fnt"));
    EXPECT_EQ(field_text(joined).size(), 259u);
    EXPECT_FALSE(join_path(joined, "", "d/", name, ".fnt"));
    EXPECT_EQ(field_text(joined), "");
}

}  // namespace
