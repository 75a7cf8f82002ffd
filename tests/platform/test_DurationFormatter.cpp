/*
 * Checks how a number of seconds becomes text. stringFromTimeInterval first picks the allowed
 * units from the size of the duration and then words them in the formatter's style, whereas
 * formattedString uses the units as they were set. Zero and minus one can have placeholders of
 * their own, and NaN, infinite or huge values give no text. The chosen units stay in the formatter
 * between calls, and the unit words come from the string tables, so the tests set the language
 * first.
 */
#include "platform/DurationFormatter.h"

#include "platform/Localization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using Style = DurationFormatter::UnitsStyle;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The language is shared by the whole process, so it is set before each test and handed back
// afterwards. Without the reset, later tests would run in English whatever the environment says.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override { Localization::setLanguage(QStringLiteral("en")); }
    void TearDown() override { Localization::setLanguage(QString()); }
};

// One duration with its text in three styles. The units are checked as well, because the call
// changes them on the formatter.
struct WordingCase {
    double seconds;
    const char* abbreviated; // nullptr: no text
    const char* positional;
    const char* full;
    DurationFormatter::Units units; // allowed units after the call
};

// Keeps "no text" apart from an empty text: nullptr becomes nullopt, while "" would become an
// empty string.
std::optional<QString> text(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

// Uses WithParamInterface and not TestWithParam, as the latter derives from Test itself and would
// bring in that base twice.
class DurationWording : public EnglishTexts, public ::testing::WithParamInterface<WordingCase> { };
} // namespace

using F = DurationFormatter;

TEST_P(DurationWording, PicksTheUnitsByTheSizeOfTheDuration)
{
    const WordingCase& c = GetParam();
    // A fresh formatter for each style, so the units one call leaves behind cannot affect another
    // style's result.
    DurationFormatter abbreviated(Style::Abbreviated);
    DurationFormatter positional(Style::Positional);
    DurationFormatter full(Style::Full);
    EXPECT_EQ(abbreviated.stringFromTimeInterval(c.seconds), text(c.abbreviated));
    EXPECT_EQ(positional.stringFromTimeInterval(c.seconds), text(c.positional));
    EXPECT_EQ(full.stringFromTimeInterval(c.seconds), text(c.full));
    EXPECT_EQ(abbreviated.allowedUnits(), c.units);
}

// Below 60 the unit is seconds, from 60 minutes, from 3600 hours and minutes. What is smaller is
// cut off, not rounded: 59.99 gives "59s", and 3959, which is 1 h 5 min 59 s, gives "1h 5m". Hours
// run on past a day, so 90061 gives "25h 1m". Zero, also as -0.0, keeps the three units of a fresh
// formatter. Values without text still change the units: NaN and minus infinity end up with
// seconds, plus infinity and 1e300 with hours and minutes.
INSTANTIATE_TEST_SUITE_P(Table, DurationWording,
    ::testing::Values(WordingCase { 0, "0 min", "0 min", "0 min", F::Hour | F::Minute | F::Second },
        WordingCase { -0.0, "0 min", "0 min", "0 min", F::Hour | F::Minute | F::Second },
        WordingCase { -1, "-1s", "-0:01", "-1 second", F::Second },
        WordingCase { -2, "-2s", "-0:02", "-2 seconds", F::Second },
        WordingCase { 0.5, "0s", "0:00", "0 seconds", F::Second },
        WordingCase { 1, "1s", "0:01", "1 second", F::Second },
        WordingCase { 42, "42s", "0:42", "42 seconds", F::Second },
        WordingCase { 59, "59s", "0:59", "59 seconds", F::Second },
        WordingCase { 59.99, "59s", "0:59", "59 seconds", F::Second },
        WordingCase { 60, "1m", "1:00", "1 minute", F::Minute },
        WordingCase { 61, "1m", "1:00", "1 minute", F::Minute },
        WordingCase { 1500, "25m", "25:00", "25 minutes", F::Minute },
        WordingCase { 3599, "59m", "59:00", "59 minutes", F::Minute },
        WordingCase { 3600, "1h", "1:00:00", "1 hour", F::Hour | F::Minute },
        WordingCase { 3660, "1h 1m", "1:01:00", "1 hour, 1 minute", F::Hour | F::Minute },
        WordingCase { 3900, "1h 5m", "1:05:00", "1 hour, 5 minutes", F::Hour | F::Minute },
        WordingCase { 3959, "1h 5m", "1:05:00", "1 hour, 5 minutes", F::Hour | F::Minute },
        WordingCase { 28800, "8h", "8:00:00", "8 hours", F::Hour | F::Minute },
        WordingCase { 90061, "25h 1m", "25:01:00", "25 hours, 1 minute", F::Hour | F::Minute },
        WordingCase { kNaN, nullptr, nullptr, nullptr, F::Second },
        WordingCase { -kInf, nullptr, nullptr, nullptr, F::Second },
        WordingCase { kInf, nullptr, nullptr, nullptr, F::Hour | F::Minute },
        WordingCase { 1e300, nullptr, nullptr, nullptr, F::Hour | F::Minute }));

// These two styles choose units just as the others do and differ in wording: Short puts a space
// before the unit and a comma between the parts, Brief has neither.
TEST_F(EnglishTexts, ShortAndBriefStyles)
{
    DurationFormatter shortStyle(Style::Short);
    DurationFormatter brief(Style::Brief);
    EXPECT_EQ(shortStyle.stringFromTimeInterval(3900), QStringLiteral("1 hr, 5 min"));
    EXPECT_EQ(shortStyle.stringFromTimeInterval(42), QStringLiteral("42 sec"));
    EXPECT_EQ(brief.stringFromTimeInterval(3900), QStringLiteral("1hr 5min"));
    EXPECT_EQ(brief.stringFromTimeInterval(1500), QStringLiteral("25min"));
}

// An expected nullopt means no text at all, an expected QString() means an empty text. The name
// becomes the name of the test case.
struct PlaceholderCase {
    const char* name;
    double seconds;
    std::optional<QString> zero;
    std::optional<QString> minusOne;
    bool hideZero;
    std::optional<QString> expected;
};

class DurationPlaceholders : public EnglishTexts,
                             public ::testing::WithParamInterface<PlaceholderCase> { };

TEST_P(DurationPlaceholders, ShowsTheRightPlaceholder)
{
    const PlaceholderCase& c = GetParam();
    DurationFormatter f(Style::Abbreviated);
    f.setZeroPlaceHolder(c.zero);
    f.setMinusOnePlaceholder(c.minusOne);
    f.setHideZeroValue(c.hideZero);
    EXPECT_EQ(f.stringFromTimeInterval(c.seconds), c.expected);
}

// Hiding zero wins over its placeholder. The placeholders go by the exact value: -2 ignores the
// one for minus one, and 0.5 is neither hidden nor replaced although it reads "0s". NaN gets no
// text even with both placeholders set.
INSTANTIATE_TEST_SUITE_P(Table, DurationPlaceholders,
    ::testing::Values(PlaceholderCase { "zeroPlain", 0, {}, {}, false, QStringLiteral("0 min") },
        PlaceholderCase {
            "zeroPlaceholder", 0, QStringLiteral("—"), {}, false, QStringLiteral("—") },
        PlaceholderCase {
            "zeroHiddenBeatsPlaceholder", 0, QStringLiteral("—"), {}, true, QString() },
        PlaceholderCase { "zeroHidden", 0, {}, {}, true, QString() },
        PlaceholderCase { "minusOnePlaceholder", -1, {}, QStringLiteral("running"), false,
            QStringLiteral("running") },
        PlaceholderCase {
            "minusOneWithout", -1, QStringLiteral("—"), {}, false, QStringLiteral("-1s") },
        PlaceholderCase {
            "minusTwoIgnoresIt", -2, {}, QStringLiteral("running"), false, QStringLiteral("-2s") },
        PlaceholderCase {
            "halfIsNotZero", 0.5, QStringLiteral("—"), {}, true, QStringLiteral("0s") },
        PlaceholderCase { "nanHasNoText", kNaN, QStringLiteral("—"), QStringLiteral("running"),
            false, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// 3600 sets hours and minutes, and zero is answered without choosing units, so they are still
// there afterwards. The next non-zero value, 5, replaces them with seconds.
TEST_F(EnglishTexts, ZeroLeavesTheAllowedUnitsAsTheLastCallLeftThem)
{
    DurationFormatter f(Style::Abbreviated);
    f.stringFromTimeInterval(3600);
    f.stringFromTimeInterval(0);
    EXPECT_EQ(f.allowedUnits(), F::Hour | F::Minute);
    f.stringFromTimeInterval(5);
    EXPECT_EQ(f.allowedUnits(), F::Second);
}

TEST_F(EnglishTexts, ObjectValuesMustBeNumbers)
{
    DurationFormatter f(Style::Abbreviated);
    EXPECT_EQ(f.stringForObjectValue(QVariant(3900)), QStringLiteral("1h 5m"));
    EXPECT_EQ(f.stringForObjectValue(QVariant(42.0)), QStringLiteral("42s"));
    EXPECT_EQ(f.stringForObjectValue(QVariant::fromValue(qint64(60))), QStringLiteral("1m"));
    // QVariant could turn this string into a number, but only variants that already hold one are
    // accepted.
    EXPECT_EQ(f.stringForObjectValue(QVariant(QStringLiteral("42"))), std::nullopt);
    EXPECT_EQ(f.stringForObjectValue(QVariant()), std::nullopt);
    EXPECT_EQ(f.stringForObjectValue(QVariant(kNaN)), std::nullopt);
}

// formattedString does not look at the size of the duration. 3661 is 1 h 1 min 1 s, and once hours
// are not allowed the hour is carried into the minutes: 60 + 1 gives "61:01".
TEST_F(EnglishTexts, TheBaseFormattingUsesTheUnitsAsSet)
{
    DurationFormatter f(Style::Abbreviated);
    f.setAllowedUnits(F::Hour | F::Minute | F::Second);
    EXPECT_EQ(f.formattedString(3661), QStringLiteral("1h 1m 1s"));
    f.setUnitsStyle(Style::Positional);
    EXPECT_EQ(f.formattedString(3661), QStringLiteral("1:01:01"));
    f.setAllowedUnits(F::Minute | F::Second);
    EXPECT_EQ(f.formattedString(3661), QStringLiteral("61:01"));
}

// Outside the fixture, so the test sets the language and resets it itself. 7500 seconds, 2 h 5
// min, covers the plural forms. The abbreviated minute is "min" in Italian where English has "m",
// so even the short unit signs are looked up.
TEST(DurationFormatterItalian, UnitWordsComeFromTheStringTables)
{
    Localization::setLanguage(QStringLiteral("it"));
    DurationFormatter full(Style::Full);
    DurationFormatter abbreviated(Style::Abbreviated);
    EXPECT_EQ(full.stringFromTimeInterval(3660), QStringLiteral("1 ora, 1 minuto"));
    EXPECT_EQ(full.stringFromTimeInterval(7500), QStringLiteral("2 ore, 5 minuti"));
    EXPECT_EQ(full.stringFromTimeInterval(42), QStringLiteral("42 secondi"));
    EXPECT_EQ(abbreviated.stringFromTimeInterval(3900), QStringLiteral("1h 5min"));
    EXPECT_EQ(abbreviated.stringFromTimeInterval(0), QStringLiteral("0 min"));
    Localization::setLanguage(QString());
}
