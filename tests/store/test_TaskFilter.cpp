/*
 * Checks how a stored number becomes a task filter and how filters map to tags, positions and
 * titles. Reading the current filter is lenient and falls back to All, while converting a tag
 * directly gives nothing for an unknown one. The tests write to user defaults or switch the
 * language first, then ask TaskFilter.
 */
#include "store/TaskFilter.h"

#include "TestSupport.h"
#include "platform/Localization.h"

#include <gtest/gtest.h>

namespace {
struct StoredFilter {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    QVariant stored; // invalid: nothing stored
    TaskFilter::Value expected;
};

class TaskFilterCurrent : public ::testing::TestWithParam<StoredFilter> {
protected:
    ScopedDefaults defaults;
};
} // namespace

TEST_P(TaskFilterCurrent, ReadsFilterTag)
{
    const StoredFilter& c = GetParam();
    // An invalid value means that the key is left out altogether, which is not the same as storing
    // an empty one.
    if (c.stored.isValid())
        UserDefaults::standard().set(QStringLiteral("filterTag"), c.stored);
    EXPECT_EQ(TaskFilter::current(), c.expected);
}

// Tags 2 and 3 select a filter, and a floating-point 3.0 counts as 3. Out-of-range numbers, text
// and raw bytes end up as All, even the text that spells a filter's name.
INSTANTIATE_TEST_SUITE_P(Values, TaskFilterCurrent,
    ::testing::Values(StoredFilter { "Absent", QVariant(), TaskFilter::All },
        StoredFilter { "Zero", QVariant::fromValue<qint64>(0), TaskFilter::All },
        StoredFilter { "One", QVariant::fromValue<qint64>(1), TaskFilter::All },
        StoredFilter { "Two", QVariant::fromValue<qint64>(2), TaskFilter::InProgress },
        StoredFilter { "Three", QVariant::fromValue<qint64>(3), TaskFilter::Completed },
        StoredFilter { "Seven", QVariant::fromValue<qint64>(7), TaskFilter::All },
        StoredFilter { "Negative", QVariant::fromValue<qint64>(-3), TaskFilter::All },
        StoredFilter { "DoubleThree", QVariant(3.0), TaskFilter::Completed },
        StoredFilter { "Text", QVariant(QStringLiteral("Completed")), TaskFilter::All },
        StoredFilter { "Data", QVariant(QByteArray("\x03", 1)), TaskFilter::All }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskFilter, ReadsTheDefaultsItIsGiven)
{
    ScopedDefaults standard;
    QTemporaryDir dir;
    UserDefaults other(dir.path() + QStringLiteral("/other.json"));
    other.setInteger(QStringLiteral("filterTag"), 2);
    EXPECT_EQ(TaskFilter::current(other), TaskFilter::InProgress);
    // The standard defaults hold no tag, so a 2 stored in the other file must not show here.
    EXPECT_EQ(TaskFilter::current(), TaskFilter::All);
}

TEST(TaskFilter, TagsPositionsAndCasesAgree)
{
    int position = 0;
    for (TaskFilter filter : TaskFilter::allCases()) {
        EXPECT_EQ(filter.position(), position);
        // Tags run from 1 to 3 and positions from 0 to 2, so a position must not be stored as a
        // tag.
        EXPECT_EQ(filter.tag(), position + 1);
        EXPECT_EQ(TaskFilter::fromTag(filter.tag()), filter);
        ++position;
    }
    // Guards against a shorter list, for which the loop would pass without checking enough.
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(TaskFilter::fromTag(0).has_value());
    EXPECT_FALSE(TaskFilter::fromTag(4).has_value());
}

TEST(TaskFilter, TitlesAreLocalized)
{
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(TaskFilter(TaskFilter::All).title(), QStringLiteral("All"));
    EXPECT_EQ(TaskFilter(TaskFilter::InProgress).title(), QStringLiteral("In Progress"));
    EXPECT_EQ(TaskFilter(TaskFilter::Completed).title(), QStringLiteral("Completed"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(TaskFilter(TaskFilter::All).title(), QStringLiteral("Tutte"));
    EXPECT_EQ(TaskFilter(TaskFilter::InProgress).title(), QStringLiteral("In corso"));
    EXPECT_EQ(TaskFilter(TaskFilter::Completed).title(), QStringLiteral("Completate"));
    // The language is set through a static call and would outlast this test, so the Italian chosen
    // above is dropped again.
    Localization::setLanguage(QString());
}
