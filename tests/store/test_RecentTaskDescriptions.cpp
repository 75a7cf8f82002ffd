/*
 * Checks the list of recent task descriptions kept in the user defaults: what it starts with, how
 * an addition reorders and trims it, and when it writes and notifies. The tests put a raw value
 * under the key, build a list from it, and compare its content, the stored value and the number of
 * notifications. Language and shared instance outlive a single test, so the fixture sets them up
 * and puts them away around each one.
 */
#include "store/RecentTaskDescriptions.h"

#include "TestSupport.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {
class RecentTaskDescriptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Localization::setLanguage(QStringLiteral("en"));
        RecentTaskDescriptions::dropShared();
    }
    void TearDown() override
    {
        RecentTaskDescriptions::dropShared();
        Localization::setLanguage({});
    }

    // Writes past the class under test, so that malformed values can be stored too.
    void store(const QVariant& value)
    {
        UserDefaults::standard().set(RecentTaskDescriptions::userDefaultsKey, value);
    }
    QVariant stored() const
    {
        return UserDefaults::standard().object(RecentTaskDescriptions::userDefaultsKey);
    }
    // letters(3) gives a, b, c. Counts above 26 would run past z.
    static QStringList letters(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QString(QLatin1Char(char('a' + i)));
        return list;
    }

    ScopedDefaults m_defaults;
    // Declared before the observation and so destroyed after it: the callback never writes to a
    // counter that is gone.
    int m_posts = 0;
    // The callback also checks, on every post, that the notification carries neither a sender nor
    // details.
    Observation m_observation = NotificationCenter::defaultCenter().addObserver(
        RecentTaskDescriptions::updatedNotification(), nullptr, [this](const Notification& n) {
            EXPECT_EQ(n.object, nullptr);
            EXPECT_TRUE(n.userInfo.empty());
            ++m_posts;
        });
};

TEST_F(RecentTaskDescriptionsTest, DefaultListIsTheLocalizedTextSplitAtCommas)
{
    const QStringList english = RecentTaskDescriptions::defaultDescriptions();
    // Keeping empty parts means that two commas in a row in a translation would give an empty
    // entry.
    EXPECT_EQ(english,
        localized("defaultTaskDescriptionsList").split(QLatin1Char(','), Qt::KeepEmptyParts));
    EXPECT_EQ(english.size(), 10);
    EXPECT_EQ(english.first(), QStringLiteral("General Activity"));

    // The second call must follow the new language, so the defaults cannot be kept from the first.
    Localization::setLanguage(QStringLiteral("it"));
    const QStringList italian = RecentTaskDescriptions::defaultDescriptions();
    EXPECT_EQ(italian.first(), QStringLiteral("Attività varie"));
    EXPECT_NE(italian, english);
}

TEST_F(RecentTaskDescriptionsTest, WhatIsStoredDecidesTheStartingList)
{
    struct Case {
        const char* name;
        QVariant stored;
        QStringList expected;
    };
    const QStringList defaults = RecentTaskDescriptions::defaultDescriptions();
    // An empty array is a valid list and stays empty, unlike a missing key, which gives the
    // defaults. One entry of another type rejects the whole array: "x" beside 3.0 is not rescued.
    const std::vector<Case> cases = {
        { "nothing", QVariant(), defaults },
        { "strings", QVariantList { QStringLiteral("x"), QStringLiteral("y") },
            { QStringLiteral("x"), QStringLiteral("y") } },
        { "empty array", QVariantList {}, {} },
        { "a number among strings", QVariantList { QStringLiteral("x"), 3.0 }, defaults },
        { "not an array", QStringLiteral("x"), defaults },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant stands for a missing key.
        if (c.stored.isValid())
            store(c.stored);
        else
            UserDefaults::standard().remove(RecentTaskDescriptions::userDefaultsKey);
        // Taken before the list is built, to show that even a value it rejects is left as it was.
        const QVariant before = stored();
        RecentTaskDescriptions recent;
        EXPECT_EQ(recent.descriptions(), c.expected);
        // Reading never writes.
        EXPECT_EQ(stored(), before);
    }
    EXPECT_EQ(m_posts, 0);
}

TEST_F(RecentTaskDescriptionsTest, AddingPutsTheTextFirstOnceAndStoresIt)
{
    store(QVariantList {
        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
    RecentTaskDescriptions recent;
    // "c" moves from third place to the front and the others keep their order: a, b, c, d becomes
    // c, a, b, d.
    recent.add(QStringLiteral("c"));
    const QStringList expected { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"),
        QStringLiteral("d") };
    EXPECT_EQ(recent.descriptions(), expected);
    // The inner conversion turns the string list into a list of variants, the type the value is
    // compared in.
    EXPECT_EQ(stored(), QVariant(QVariant(expected).toList()));
    EXPECT_EQ(m_posts, 1);
}

TEST_F(RecentTaskDescriptionsTest, EmptyTextAndTheFirstTextChangeNothing)
{
    store(QVariantList { QStringLiteral("a"), QStringLiteral("b") });
    RecentTaskDescriptions recent;
    // With the key gone after loading, any write would bring it back. Comparing values would not
    // reveal a rewrite of the same list.
    UserDefaults::standard().remove(RecentTaskDescriptions::userDefaultsKey);
    recent.add(QString());
    recent.add(QStringLiteral("a"));
    EXPECT_EQ(recent.descriptions(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_FALSE(UserDefaults::standard().contains(RecentTaskDescriptions::userDefaultsKey));
    EXPECT_EQ(m_posts, 0);
}

TEST_F(RecentTaskDescriptionsTest, CanonicallyEquivalentTextsAreOneEntryCaseCounts)
{
    // The same visible word twice: é as one code point, and as e followed by a combining accent.
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    store(QVariantList { composed, QStringLiteral("x") });
    RecentTaskDescriptions recent;

    // Already first in another normal form: nothing happens.
    recent.add(decomposed);
    EXPECT_EQ(m_posts, 0);

    // Moves the word off the first place, so that the next addition has something to do.
    recent.add(QStringLiteral("x"));
    recent.add(decomposed);
    // QString compares code units, so this also shows that the spelling added last replaced the
    // stored one.
    EXPECT_EQ(recent.descriptions(), (QStringList { decomposed, QStringLiteral("x") }));

    recent.add(QStringLiteral("CAFE\u0301"));
    EXPECT_EQ(recent.descriptions().size(), 3);
    // One each for "x", the decomposed word and the capitals; the first addition sent none.
    EXPECT_EQ(m_posts, 3);
}

TEST_F(RecentTaskDescriptionsTest, AnEleventhEntryDropsTheOldest)
{
    store(QVariant(letters(10)).toList());
    RecentTaskDescriptions recent;
    recent.add(QStringLiteral("new"));
    // From a .. j the new text leaves a .. i behind it, and j falls off the end.
    QStringList expected = letters(9);
    expected.prepend(QStringLiteral("new"));
    EXPECT_EQ(recent.descriptions(), expected);
    EXPECT_EQ(stored().toList().size(), 10);
    EXPECT_EQ(m_posts, 1);
}

TEST_F(RecentTaskDescriptionsTest, ResetRestoresTheDefaultListWhole)
{
    store(QVariantList { QStringLiteral("x") });
    RecentTaskDescriptions recent;
    recent.reset();
    EXPECT_EQ(recent.descriptions(), RecentTaskDescriptions::defaultDescriptions());
    EXPECT_EQ(stored(), QVariant(QVariant(RecentTaskDescriptions::defaultDescriptions()).toList()));
    EXPECT_EQ(m_posts, 1);

    // A longer list than maxItems (as a translation may give) stays whole until an addition.
    store(QVariant(letters(12)).toList());
    RecentTaskDescriptions longList;
    EXPECT_EQ(longList.descriptions().size(), 12);
    // "b" is already among a .. l, so moving it keeps 12 entries; the trim to 10 then leaves b, a,
    // c .. j and drops k and l.
    longList.add(QStringLiteral("b"));
    EXPECT_EQ(longList.descriptions().size(), 10);
    EXPECT_EQ(longList.descriptions().first(), QStringLiteral("b"));
}

TEST_F(RecentTaskDescriptionsTest, SharedListIsOneInstanceReadOnFirstUse)
{
    // Has to be stored before the first call of shared(), which is when the list is read.
    store(QVariantList { QStringLiteral("kept") });
    RecentTaskDescriptions& shared = RecentTaskDescriptions::shared();
    EXPECT_EQ(&shared, &RecentTaskDescriptions::shared());
    EXPECT_EQ(shared.descriptions(), QStringList { QStringLiteral("kept") });

    // A stored number gives the defaults at the next launch; the value stays until a change.
    store(QVariantList { 1.0 });
    // Stands for a new launch: the next shared() has to read the stored value again instead of
    // still giving "kept".
    RecentTaskDescriptions::dropShared();
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions(),
        RecentTaskDescriptions::defaultDescriptions());
    EXPECT_EQ(stored(), QVariant(QVariantList { 1.0 }));
}
} // namespace
