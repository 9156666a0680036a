/*
 * Checks the splitting of a path into drive, directory, name and extension, and the joining of
 * those parts back into one. A table of paths is split and joined again, and must give the same
 * text. Further tests fill the fixed-size fields to their last byte and then go beyond, where
 * splitting cuts a part short and marks it, while joining fails and leaves an empty field.
 */
#include "jamopad/path_parts.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace path_parts;

// One row of the table. The four expected parts put end to end are the path itself, separators and
// dot included, which is what lets the test join them back.
struct SplitCase {
    const char* label;  // names the case in the test's name
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
    // A sum of bits: 1 for a wildcard (*, ? or an opening bracket, in whatever part), 2 for an
    // extension, 4 for a name, 8 for a directory, 16 for a drive. C:\FONTS\FONT.BIN has all but
    // the wildcard: 2 + 4 + 8 + 16 = 30.
    unsigned flags;
};

// clang-format off
constexpr SplitCase split_cases[] = {
    {"Name",                           "FONT",              "",   "",         "FONT",   "",     4},
    {"NameAndExtension",               "FONT.HFN",          "",   "",         "FONT",   ".HFN", 6},
    {"TrailingDot",                    "FONT.",             "",   "",         "FONT",   ".",    6},
    {"LastDotStartsTheExtension",      "A.B.C",             "",   "",         "A.B",    ".C",   6},
    {"Drive",                          "C:FONT",            "C:", "",         "FONT",   "",     20},
    {"DriveDirectoryNameAndExtension", "C:\\FONTS\\FONT.BIN", "C:", "\\FONTS\\", "FONT", ".BIN", 30},
    {"DottedDirectory",                "OLD.DIR\\FONT",     "",   "OLD.DIR\\", "FONT",  "",     12},
    {"BothSeparators",                 "a/b\\font",         "",   "a/b\\",    "font",   "",     12},
    {"DirectoryOnly",                  "DIR\\",             "",   "DIR\\",    "",       "",     8},
    {"LeadingDot",                     ".hfn",              "",   "",         ".hfn",   "",     4},
    {"DotDot",                         "..",                "",   "",         "..",     "",     4},
    {"LeadingDotsThenExtension",       "..x.y",             "",   "",         "..x",    ".y",   6},
    {"DigitIsNoDrive",                 "1:FONT",            "",   "",         "1:FONT", "",     4},
    {"Empty",                          "",                  "",   "",         "",       "",     0},
    {"Asterisk",                       "F*.HFN",            "",   "",         "F*",     ".HFN", 7},
    {"BracketAsDrive",                 "[:FONT",            "[:", "",         "FONT",   "",     21},
    {"BracketsInDirectory",            "A[B]\\FONT",        "",   "A[B]\\",   "FONT",   "",     13},
    // Every sign from "Z" to "a" makes a drive, and nothing outside that range.
    {"BackslashAsDrive",               "\\:X",              "\\:", "",        "X",      "",     20},
    {"BacktickAsDrive",                "`:X",               "`:", "",         "X",      "",     20},
    {"AtSignIsNoDrive",                "@:X",               "",   "",         "@:X",    "",     4},
    {"BraceIsNoDrive",                 "{:X",               "",   "",         "{:X",    "",     4},
    {"DriveOnly",                      "C:",                "C:", "",         "",       "",     16},
    {"ClosingBracketAlone",            "F]",                "",   "",         "F]",     "",     4},
    {"QuestionMark",                   "F?",                "",   "",         "F?",     "",     5},
    {"DotFileInDirectory",             "dir/.profile",      "",   "dir/",     ".profile", "",   12},
    {"DotInDirectoryOnly",             "a.b/c",             "",   "a.b/",     "c",      "",     12},
};
// clang-format on

// Failures show the path itself, not the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class SplitPath : public testing::TestWithParam<SplitCase> {};

// Joining uses the parts that splitting gave, not the expected ones, so the round trip holds for
// what a caller would really pass on.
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

INSTANTIATE_TEST_SUITE_P(Table, SplitPath, testing::ValuesIn(split_cases),
                         [](const testing::TestParamInfo<SplitCase>& row) {
                             // googletest accepts only letters, digits and underscores in a test's
                             // name and needs each to differ, so the label serves and the path
                             // could not.
                             return std::string(row.param.label);
                         });

// A field holds the bounds' 255 or 259 UTF-16 units in UTF-8, which is
// what the longest Hangul takes; the bounds themselves the converter counts.
std::string hangul(std::size_t syllables)
{
    std::string text;
    // Three bytes a syllable: 255 of them take 765 bytes.
    for (std::size_t i = 0; i < syllables; ++i) text += "\xEA\xB0\x80";  // U+AC00
    return text;
}

TEST(SplitPath, PartsThatFillTheirFieldsFitAndOneMoreByteIsCutShort)
{
    // One byte of the field is kept for the closing zero.
    const std::string longest(part_field_size - 1, 'n');
    ASSERT_EQ(hangul(max_part_length).size(), longest.size());
    // Separator and dot count towards their part: "d/" leaves the name its full length, while the
    // extension and the directory take one letter less to make room for their own sign.
    for (const std::string& path : {longest, hangul(max_part_length), "d/" + longest,
                                    "x." + std::string(part_field_size - 2, 'e'),
                                    std::string(part_field_size - 2, 'd') + "/x"}) {
        EXPECT_FALSE(split_path(path).has_overlong_part) << path.size();
    }
    // The last of these is nothing but dots. Leading dots start no extension, so the whole of it
    // is the name.
    for (const std::string& path :
         {longest + "n", hangul(max_part_length) + "n", std::string(part_field_size, 'd') + "/x",
          "x." + std::string(part_field_size - 1, 'e'), std::string(part_field_size, '.')}) {
        const PathParts parts = split_path(path);
        EXPECT_TRUE(parts.has_overlong_part) << path.size();
        // Whichever part was too long, the last byte of these fields is zero, so a shortened part
        // still ends inside its field.
        EXPECT_EQ(parts.name[part_field_size - 1], '\0');
        EXPECT_EQ(parts.directory[part_field_size - 1], '\0');
        EXPECT_EQ(parts.extension[part_field_size - 1], '\0');
    }
}

TEST(JoinPath, TakesTheDriveLetterAndFillsItsFieldAtMost)
{
    PathField joined;
    ASSERT_TRUE(join_path(joined, "C:", "\\D\\", "FONT", ".fnt"));
    EXPECT_EQ(field_text(joined), "C:\\D\\FONT.fnt");

    // 2 + 6 + 765 + 4 bytes: 259 units, the field full.
    const std::string name = hangul(max_part_length);
    ASSERT_TRUE(join_path(joined, "C:", "dir/d/", name, ".fnt"));
    // 777 bytes, which is 259 units of three bytes each.
    EXPECT_EQ(field_text(joined).size(), path_field_size - 1);
    // One more letter in the directory makes 778 bytes. The field still holds the path joined
    // before, so finding it empty shows that a failed join clears it and leaves neither the old
    // path nor part of the new.
    EXPECT_FALSE(join_path(joined, "C:", "dir/dd/", name, ".fnt"));
    EXPECT_EQ(field_text(joined), "");
}

}  // namespace
