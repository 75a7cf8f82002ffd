/*
 * Compares text in two ways: canonical comparison, where composed and decomposed spellings are
 * equal but case counts, and a looser search that ignores case and diacritics.
 */
#include "platform/TextCompare.h"

#include <gtest/gtest.h>

TEST(TextCompare, CanonicalEquivalence)
{
    EXPECT_TRUE(
        TextCompare::canonicallyEqual(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
    EXPECT_FALSE(TextCompare::canonicallyEqual(QStringLiteral("Cafe"), QStringLiteral("cafe")));
    // The order is by code point, not alphabetical: B is 0x42 and a is 0x61, so B comes first.
    EXPECT_LT(TextCompare::canonicalCompare(QStringLiteral("B"), QStringLiteral("a")), 0);
    // Code-point order: U+FF21 comes before the astral U+1F600, unlike UTF-16 unit order.
    EXPECT_LT(
        TextCompare::canonicalCompare(QStringLiteral("\uFF21"), QString::fromUcs4(U"\U0001F600")),
        0);
}

TEST(TextCompare, CaseAndDiacriticInsensitiveTests)
{
    struct Case {
        const char16_t* text;
        const char16_t* prefix;
        bool begins;
    };
    // Ignoring case does not expand ß to SS, a match in the middle is not a prefix, and an empty
    // prefix fits.
    for (const auto& c :
        std::vector<Case> { { u"Réunion", u"reu", true }, { u"ÉCOLE", u"eco", true },
            { u"Straße", u"STRASSE", false }, { u"naïve", u"NAIV", true },
            { u"Meeting", u"meet", true }, { u"Meeting", u"eet", false }, { u"x", u"", true } }) {
        EXPECT_EQ(
            TextCompare::beginsWithCD(QString::fromUtf16(c.text), QString::fromUtf16(c.prefix)),
            c.begins)
            << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_TRUE(TextCompare::containsCD(QStringLiteral("Design Révision"), QStringLiteral("revi")));
    EXPECT_FALSE(TextCompare::containsCD(QStringLiteral("Design"), QStringLiteral("x")));
}
