// The rating prompt's counter: seven counted uses, the review asked for at the eighth, quiet
// until a higher build, and never again for a counter past seven.
#include "test_ApplicationLaunchSupport.h"

#include "app/BundleInfo.h"
#include "app/Rateme.h"
#include "app/ReviewRequester.h"

#include <gtest/gtest.h>

namespace {

// Puts itself in place of the shared requester for as long as it lives and counts the requests.
// The destructor clears the shared pointer whatever it holds, so two of these must not overlap.
class CountingReviewRequester : public ReviewRequester {
public:
    CountingReviewRequester() { ReviewRequester::setShared(this); }
    ~CountingReviewRequester() override { ReviewRequester::setShared(nullptr); }
    void requestReview() override { ++requests; }
    int requests = 0;
};

class RatemeTest : public ::testing::Test {
protected:
    // Drops the dictionary set by runBuild(), so the build number does not carry over into the
    // next test.
    ~RatemeTest() override { BundleInfo::setInfoDictionary(std::nullopt); }

    // Changes CFBundleVersion alone and keeps the other entries. An invalid QVariant removes the
    // key, which stands for a program without a build number.
    void runBuild(const QVariant& version)
    {
        QVariantMap info = BundleInfo::infoDictionary();
        if (version.isValid())
            info.insert(QStringLiteral("CFBundleVersion"), version);
        else
            info.remove(QStringLiteral("CFBundleVersion"));
        BundleInfo::setInfoDictionary(info);
    }
    QVariant counter() const { return UserDefaults::standard().object(Rateme::counterKey()); }
    QVariant build() const { return UserDefaults::standard().object(Rateme::buildKey()); }

    // Declared first, so it is set up before the other members and destroyed after them.
    ScopedDefaults defaults;
    CountingReviewRequester reviews;
    Rateme rateme;
};

TEST_F(RatemeTest, TheEighthUseAsksOnceThenAHigherBuildCountsAgain)
{
    runBuild(QStringLiteral("42"));
    EXPECT_EQ(rateme.numeroUtilizziPrimaDiChiedere(), 7);
    for (int call = 1; call <= 7; ++call) {
        rateme.rateme();
        EXPECT_EQ(counter().toLongLong(), call) << call;
        EXPECT_EQ(reviews.requests, 0) << call;
        // The build is stored when the review is asked for, not while the uses are counted.
        EXPECT_FALSE(build().isValid()) << call;
    }
    // The eighth use finds the counter at 7: it asks, sets the counter back to 0 and stores build
    // 42.
    rateme.rateme();
    EXPECT_EQ(reviews.requests, 1);
    EXPECT_EQ(counter().toLongLong(), 0);
    EXPECT_EQ(build(), QVariant(QStringLiteral("42")));

    // Build 42 is not higher than the stored 42, so the counter stays at 0.
    rateme.rateme();
    EXPECT_EQ(reviews.requests, 1);
    EXPECT_EQ(counter().toLongLong(), 0);

    runBuild(QStringLiteral("43"));
    rateme.rateme();
    EXPECT_EQ(counter().toLongLong(), 1);
    EXPECT_EQ(reviews.requests, 1);
}

TEST_F(RatemeTest, WhatAStoredStateLeadsTo)
{
    // One row: the stored counter and build, the running build, then the counter and the number of
    // requests expected after a single use.
    struct Case {
        const char* label;
        QVariant counter; // invalid: nothing stored
        QVariant build; // invalid: nothing stored
        QVariant running; // invalid: no CFBundleVersion
        QVariant counterAfter;
        int reviews;
    };
    const QString s42 = QStringLiteral("42");
    // Builds are compared by their leading whole number: "2.0.0" over "1.9.3" is 2 over 1 and
    // counts, while "1.2.0" over "1.0.0" is 1 over 1 and stays quiet. A missing build on either
    // side acts as 0, so no running build still beats a stored -1. A counter of 12 is past the
    // limit and is left alone.
    const std::vector<Case> cases {
        { "nothing stored starts at 1", {}, {}, s42, 1, 0 },
        { "past seven never asks", 12, {}, s42, 12, 0 },
        { "a counter as text counts on", QStringLiteral("3"), {}, s42, 4, 0 },
        { "a counter of seven as text asks", QStringLiteral("7"), {}, s42, 0, 1 },
        { "a counter that is no number starts again", QStringLiteral("many"), {}, s42, 1, 0 },
        { "the same build stays quiet", 0, s42, s42, 0, 0 },
        { "an older build stays quiet", 0, s42, QStringLiteral("41"), 0, 0 },
        { "no stored build counts as 0", 0, {}, s42, 1, 0 },
        { "a dotted build reads as its leading number", 0, QStringLiteral("1.9.3"),
            QStringLiteral("2.0.0"), 1, 0 },
        { "the same leading number stays quiet", 0, QStringLiteral("1.0.0"),
            QStringLiteral("1.2.0"), 0, 0 },
        { "no running build stays quiet", 0, s42, {}, 0, 0 },
        { "no running build with a negative stored one counts", 0, -1, {}, 1, 0 },
        { "a running build that is not a string stays quiet", 0, {}, 99, 0, 0 },
        { "a running build that is no number stays quiet", 0, {}, QStringLiteral("beta"), 0, 0 },
    };
    for (const Case& c : cases) {
        UserDefaults& d = UserDefaults::standard();
        // The row before leaves its values behind, and an invalid value in this row has to mean
        // that nothing is stored.
        d.remove(Rateme::counterKey());
        d.remove(Rateme::buildKey());
        if (c.counter.isValid())
            d.set(Rateme::counterKey(), c.counter);
        if (c.build.isValid())
            d.set(Rateme::buildKey(), c.build);
        runBuild(c.running);
        reviews.requests = 0;
        rateme.rateme();
        // Compared as numbers, so it does not matter whether the counter is stored as text. A
        // counter that is missing gives no number and would not pass for 0.
        EXPECT_EQ(Rateme::wholeNumber(counter()), c.counterAfter.toLongLong()) << c.label;
        EXPECT_EQ(reviews.requests, c.reviews) << c.label;
    }
}

TEST(RatemeNumbers, TheLeadingWholeNumber)
{
    struct Case {
        QVariant value;
        std::optional<qint64> number;
    };
    // Leading spaces and a sign are accepted and text after the digits is ignored, but at least
    // one digit is needed. Twenty nines do not fit in a qint64 and give nothing instead of a
    // wrapped value. 7.9 is cut to 7, and a bool is not taken for 1 or 0.
    for (const Case& c : { Case { QStringLiteral("42"), 42 }, Case { QStringLiteral("1.0.0"), 1 },
             Case { QStringLiteral(" 12 uses"), 12 }, Case { QStringLiteral("-3x"), -3 },
             Case { QStringLiteral("+5"), 5 }, Case { QStringLiteral("x5"), std::nullopt },
             Case { QStringLiteral(""), std::nullopt }, Case { QStringLiteral("-"), std::nullopt },
             Case { QStringLiteral("99999999999999999999"), std::nullopt },
             Case { QVariant::fromValue<qint64>(7), 7 }, Case { 7.9, 7 },
             Case { true, std::nullopt }, Case { QVariant(), std::nullopt } }) {
        EXPECT_EQ(Rateme::wholeNumber(c.value), c.number) << qPrintable(c.value.toString());
    }
}

class RatemeLaunch : public AppTest { };

TEST_F(RatemeLaunch, EachLaunchCountsOnce)
{
    CountingReviewRequester reviews;
    for (int launch = 1; launch <= 3; ++launch) {
        AppTest::launch();
        EXPECT_EQ(UserDefaults::standard().integerForKey(Rateme::counterKey()), launch);
        // Ends this launch before the next one. The stored defaults stay, so the counter reads 1,
        // 2 and 3 in turn.
        TavrinManager::replaceShared(nullptr);
        app.reset();
    }
}

} // namespace
