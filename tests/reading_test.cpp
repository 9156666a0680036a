#include "jamofont/import/reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using reader::Line;

std::array<bool, composition::syllable_count> all_shown()
{
    std::array<bool, composition::syllable_count> shown;
    shown.fill(true);
    return shown;
}

std::size_t index_of(char32_t syllable) { return syllable - composition::first_syllable; }

TEST(Reading, TextBecomesLinesOfWholeWordsOfTheSyllablesTheFontDraws)
{
    std::array<bool, composition::syllable_count> shown = all_shown();
    shown[index_of(U'똠')] = false;
    // Punctuation, Latin, a syllable the font lacks and a line feed each part
    // words; a word longer than a line is cut to one.
    const std::vector<Line> lines = reader::lines_of(
        "데비안은, GNU/리눅스똠배포판\n입니다 가나다라마바사아자차카타파하가나다라마바사아자",
        shown);
    const std::vector<Line> expected{U"데비안은 리눅스 배포판 입니다",
                                     U"가나다라마바사아자차카타파하가나다라마바"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(reader::lines_of("GNU/Linux 1.0", shown).empty());
    EXPECT_TRUE(reader::lines_of("\xED\x95", shown).empty());  // a cut-off sequence
}

TEST(Reading, ErrorsAreEditsAndASyllableIsLostWhereOnlyTheReferenceReadsItRight)
{
    const std::vector<Line> lines{U"가나 다라", U"마바"};
    // Two placements of each line, each page at its placement and line.
    const auto paged = [](std::vector<std::u32string> read) {
        reader::Pages pages(2, 0, 2);
        for (std::size_t k = 0; k < read.size(); ++k) pages.at(k / 2, k % 2) = read[k];
        return pages;
    };
    const reader::Pages reference = paged({U"가나다라", U"마바", U"가다라", U"마"});
    const reader::Pages read = paged({U"가너다", U"마바사", U"가나다라", U"머"});
    const reader::Score score = reader::score(lines, read);
    EXPECT_EQ(score.syllables, 12u);
    EXPECT_EQ(score.errors, 2u + 1u + 0u + 2u);
    EXPECT_EQ(reader::errors(lines[0], read.at(0, 0)), 2u);
    EXPECT_EQ(reader::errors(lines[1], read.at(1, 1)), 2u);
    // Placements past the first, numbered as they stand among all five.
    reader::Pages later(1, 3, 2);
    later.at(4, 0) = read.at(1, 1);  // 머
    const reader::Score late = reader::score({lines[1]}, later);
    EXPECT_EQ(late.syllables, 4u);
    EXPECT_EQ(late.errors, 2u + 2u);

    std::vector<unsigned> lost(composition::syllable_count);
    reader::count_lost(lines, reference, read, lost);
    EXPECT_EQ(lost[index_of(U'나')], 1u);  // 너 in the first placement; the second gains it
    EXPECT_EQ(lost[index_of(U'라')], 1u);  // dropped
    EXPECT_EQ(lost[index_of(U'마')], 1u);  // 머
    EXPECT_EQ(lost[index_of(U'바')], 0u);  // the reference lost it too
    EXPECT_EQ(lost[index_of(U'가')] + lost[index_of(U'다')], 0u);
}

}  // namespace
