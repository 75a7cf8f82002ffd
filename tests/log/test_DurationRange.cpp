// The log's duration choices: their ranges of seconds, titles and pop-up tags.
#include "log/DurationRange.h"

#include "platform/Localization.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using C = DurationRange::Case;
using Range = DurationRange::ClosedRange;

// Checks how a duration choice turns into a range of seconds, a title and a tag, and how a tag
// turns back into a choice. Each row of the first table runs as a test of its own, with the
// language set to English because titles are translated; a row without a closed range stands for
// no limit at all. Italian titles and the reading of tags have separate tests.
struct RangeCase {
    const char* label;
    DurationRange range;
    std::optional<Range> closed;
    const char* title;
    int tag;
};

// The language is shared by the whole process, so it is set before each row and set again
// afterwards; otherwise English would carry over into later tests.
class DurationRangeCases : public ::testing::TestWithParam<RangeCase> {
protected:
    void SetUp() override { Localization::setLanguage(QStringLiteral("en")); }
    void TearDown() override { Localization::setLanguage(QString()); }
};

TEST_P(DurationRangeCases, HaveTheirSecondsTitleAndTag)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(c.range.closedRange(), c.closed);
    EXPECT_EQ(c.range.title(), QString::fromUtf8(c.title));
    EXPECT_EQ(c.range.tag(), c.tag);
}

// A custom title needs a lower bound above 0: 300 and 5400 read as 5m and 1h 30m, while 0 to 1800
// gives only the general "Custom…". Bounds given the wrong way round are put in order, so 5400,
// 300 equals 300, 5400. The labels become test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Table, DurationRangeCases,
    ::testing::Values(RangeCase { "Any", DurationRange(), std::nullopt, "Any Duration", 0 },
        RangeCase { "OneMinute", DurationRange(C::lessThanOneMinute), Range { 0, 60 },
            "Less Than One Minute", 1 },
        RangeCase { "FiveMinutes", DurationRange(C::lessThanFiveMinutes), Range { 0, 300 },
            "Less Than Five Minutes", 2 },
        RangeCase { "HalfAnHour", DurationRange(C::lessThanHalfAnHour), Range { 0, 1800 },
            "Less Than Half An Hour", 3 },
        RangeCase { "OneHour", DurationRange(C::lessThanOneHour), Range { 0, 3600 },
            "Less Than One Hour", 4 },
        RangeCase { "MoreThanAnHour", DurationRange(C::moreThanOneHour), Range { 3600, 86400 },
            "More Than One Hour", 5 },
        RangeCase { "Custom", DurationRange::custom(300, 5400), Range { 300, 5400 },
            "more than 5m and less than 1h 30m", 6 },
        RangeCase { "CustomFromZeroHasNoText", DurationRange::custom(0, 1800), Range { 0, 1800 },
            "Custom…", 6 },
        RangeCase { "CustomToZero", DurationRange::custom(0, 0), Range { 0, 0 }, "Custom…", 6 },
        RangeCase { "CustomOfSeconds", DurationRange::custom(30, 28800), Range { 30, 28800 },
            "more than 30s and less than 8h", 6 },
        RangeCase { "CustomTheWrongWayRound", DurationRange::custom(5400, 300), Range { 300, 5400 },
            "more than 5m and less than 1h 30m", 6 }),
    [](const auto& info) { return std::string(info.param.label); });

// Outside the fixture, so it changes the language itself. The checks are EXPECTs, which do not
// stop at a failure, so the resetting line at the end is still reached.
TEST(DurationRangeTitle, IsItalianInItalian)
{
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(
        DurationRange::custom(300, 5400).title(), QStringLiteral("più di 5min e meno di 1h 30min"));
    EXPECT_EQ(DurationRange::custom(0, 5400).title(), QStringLiteral("Personalizzata…"));
    EXPECT_EQ(DurationRange(C::lessThanHalfAnHour).title(), QStringLiteral("Meno di mezz'ora"));
    Localization::setLanguage(QString());
}

TEST(DurationRangeForTag, ReadsThePopUpsTags)
{
    // Tag 6 says custom but carries no bounds, so it yields 0 to 28800 seconds, which is 8 hours.
    // Tags outside 0 to 6 give no choice.
    const std::vector<std::pair<int, std::optional<DurationRange>>> table = {
        { 0, DurationRange() },
        { 1, DurationRange(C::lessThanOneMinute) },
        { 2, DurationRange(C::lessThanFiveMinutes) },
        { 3, DurationRange(C::lessThanHalfAnHour) },
        { 4, DurationRange(C::lessThanOneHour) },
        { 5, DurationRange(C::moreThanOneHour) },
        { 6, DurationRange::custom(0, 28800) },
        { 7, std::nullopt },
        { -1, std::nullopt },
    };
    for (const auto& [tag, range] : table) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(DurationRange::durationRangeForTag(tag), range);
        // Only a known tag can be taken back to itself; an empty optional must not be
        // dereferenced.
        if (range) {
            EXPECT_EQ(range->tag(), tag);
        }
    }
}
} // namespace
