/*
 * Pins down the text forms of task XML values in both directions: appendValueText() and
 * formatDouble() turn stored values into text, and value() turns text plus a numeric type code
 * back into a QVariant or refuses it. The escaping tests judge output by feeding it to
 * QXmlStreamReader and comparing what comes back, so they bind the characters that survive and not
 * the exact escapes used. The helpers keep no state, and each test builds its own buffers.
 */
#include "store/TasksXML.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
QString text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QString doubleText(double v)
{
    return TasksXML::formatDouble(v);
}

// Reads `bytes` as the text of <v>…</v> with an XML parser.
std::optional<QString> parsedText(const QByteArray& bytes)
{
    // `bytes` must already be escaped: a bare < or & would be taken as markup here and turn up as
    // a parser error.
    QXmlStreamReader reader(QByteArray("<v>") + bytes + QByteArray("</v>"));
    reader.readNextStartElement();
    const QString t = reader.readElementText();
    // Checked after the text is read, because errors in the content only surface while
    // readElementText() runs. Without the check a broken document would look like a short or empty
    // value.
    if (reader.hasError())
        return std::nullopt;
    return t;
}

std::optional<QString> parsedAttribute(const QByteArray& bytes)
{
    // Attributes are parsed together with the start tag, so one read step is enough to meet errors
    // in the value. An unescaped double quote in `bytes` would end the value early.
    QXmlStreamReader reader(QByteArray("<v a=\"") + bytes + QByteArray("\"/>"));
    reader.readNextStartElement();
    if (reader.hasError())
        return std::nullopt;
    return reader.attributes().value(QStringLiteral("a")).toString();
}
} // namespace

// Sixteen digits hide the noise a seventeenth would show: 0.1 stays 0.1 rather than
// 0.10000000000000001. The last case rounds at the sixteenth digit, so 1.2345678901234568e+17
// becomes 1.234567890123457e+17.
TEST(TasksXMLNumbers, WritesAtMostSixteenSignificantDigits)
{
    EXPECT_EQ(doubleText(3600), QStringLiteral("3600"));
    EXPECT_EQ(doubleText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(doubleText(0), QStringLiteral("0"));
    EXPECT_EQ(doubleText(-2.25), QStringLiteral("-2.25"));
    EXPECT_EQ(doubleText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(doubleText(1.0 / 3.0), QStringLiteral("0.3333333333333333"));
    EXPECT_EQ(doubleText(1700000000.25), QStringLiteral("1700000000.25"));
    EXPECT_EQ(doubleText(1e300), QStringLiteral("1e+300"));
    EXPECT_EQ(doubleText(1e-300), QStringLiteral("1e-300"));
    EXPECT_EQ(doubleText(123456789012345678.0), QStringLiteral("1.234567890123457e+17"));
}

TEST(TasksXMLValues, ReadsEachTypeCode)
{
    using TasksXML::value;
    EXPECT_EQ(value(u"+7", 100)->toLongLong(), 7);
    EXPECT_EQ(value(u"-32768", 100)->toLongLong(), -32768);
    EXPECT_EQ(value(u"9223372036854775807", 300)->toLongLong(), std::numeric_limits<qint64>::max());
    // Code 800 reads as a double although booleans are stored under it, so a caller that needs the
    // attribute's own type has to coerce the result.
    EXPECT_EQ(value(u"1", 800)->typeId(), QMetaType::Double);
    EXPECT_EQ(value(u"1", 800)->toDouble(), 1.0);
    EXPECT_EQ(value(u"0.5", 500)->toDouble(), 0.5);
    EXPECT_EQ(value(u"+2.5e3", 600)->toDouble(), 2500.0);
    EXPECT_EQ(value(u"0x1p3", 400)->toDouble(), 8.0);
    EXPECT_EQ(value(u"1e-999", 500)->toDouble(), 0.0) << "too small is zero";
    EXPECT_EQ(value(u"Writing", 700)->toString(), QStringLiteral("Writing"));
    EXPECT_EQ(value(u"", 700)->toString(), QString()) << "an empty string is a value";
    EXPECT_EQ(value(u"", 700)->typeId(), QMetaType::QString);
    EXPECT_EQ(value(u"2024-05-04 09:15:00 +0000", 900)->toDouble(), 1714814100.0);
    EXPECT_EQ(value(u"aGVsbG8=", 1000)->toByteArray(), QByteArray("hello"));

    struct Refused {
        const char16_t* text;
        int code;
    };
    // Refusal is an empty optional, not a zero or an empty value. The text nil is refused under
    // the string code too, since it marks an absent value. A number must use up the whole text, so
    // a trailing space or letter fails, and digits outside ASCII do not count. Base64 must be
    // padded and free of whitespace: aGVsbG8 fails for want of its final =.
    const Refused refused[] = {
        { u"nil", 700 },
        { u"nil", 100 },
        { u"nil", 900 },
        { u"7.0", 100 },
        { u"", 100 },
        { u"+-7", 100 },
        { u"7 ", 100 },
        { u"9223372036854775808", 300 },
        { u"abc", 500 },
        { u"", 500 },
        { u"1.5x", 500 },
        { u"+", 800 },
        { u"1,5", 500 },
        { u"yesterday", 900 },
        { u"aGVsbG8", 1000 },
        { u"aGV sbG8=", 1000 },
        { u"aGVs\nbG8=", 1000 },
        { u"x", 1100 },
        { u"x", 0 },
        { u"x", -700 },
        { u"\u0661", 100 },
        // Not finite: refused by every floating code.
        { u"NaN", 500 },
        { u"nan", 400 },
        { u"-nan", 600 },
        { u"nan(1)", 500 },
        { u"inf", 500 },
        { u"-inf", 500 },
        { u"+Infinity", 600 },
        { u"INF", 800 },
        { u"NaN", 800 },
        { u"1e999", 500 },
        { u"-1e999", 400 },
        { u"0x1p9999", 500 },
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(value(r.text, r.code).has_value())
            << QString::fromUtf16(r.text).toStdString() << " / " << r.code;
}

TEST(TasksXMLValues, WritesEachType)
{
    auto written = [](AttributeType type, const QVariant& v) {
        QByteArray out;
        TasksXML::appendValueText(out, type, v);
        return text(out);
    };
    EXPECT_EQ(
        written(AttributeType::Integer16, QVariant::fromValue<qint64>(-3)), QStringLiteral("-3"));
    EXPECT_EQ(written(AttributeType::Boolean, QVariant(true)), QStringLiteral("1"));
    EXPECT_EQ(written(AttributeType::Boolean, QVariant(false)), QStringLiteral("0"));
    EXPECT_EQ(written(AttributeType::Double, QVariant(0.0)), QStringLiteral("0"));
    // Fractions of a second are cut off, not rounded: 0.9 past 09:15:00 still gives 09:15:00.
    EXPECT_EQ(written(AttributeType::Date, QVariant(1714814100.9)),
        QStringLiteral("2024-05-04 09:15:00 +0000"));
    EXPECT_EQ(written(AttributeType::Date, QVariant()), QStringLiteral("nil"));
    // An invalid QVariant is an absent value and becomes nil, while a valid QVariant holding a
    // null QString, as in the next case, becomes empty text.
    EXPECT_EQ(written(AttributeType::String, QVariant()), QStringLiteral("nil"));
    EXPECT_EQ(written(AttributeType::String, QVariant(QString())), QString());
    EXPECT_EQ(written(AttributeType::String, QVariant(QStringLiteral("a<b&c>\"d\""))),
        QStringLiteral("a&lt;b&amp;c&gt;\"d\""));
    EXPECT_EQ(
        written(AttributeType::Binary, QVariant(QByteArray("hello"))), QStringLiteral("aGVsbG8="));
}

TEST(TasksXMLEscaping, LeavesOutWhatXmlCannotCarry)
{
    struct Case {
        QString input;
        QString kept;
    };
    // XML 1.0 allows no characters below U+0020 except tab, line feed and carriage return, and no
    // U+FFFE, U+FFFF or unpaired surrogates. A low surrogate before a high one is not a pair, so
    // both go. A raw ]]> is forbidden in element text, so its > has to be escaped.
    const Case cases[] = {
        { QStringLiteral("plain"), QStringLiteral("plain") },
        { QString::fromUtf16(u"a\u0001b\u0008c\u000Bd\u000Ce\u001Ff"), QStringLiteral("abcdef") },
        { QString::fromUtf16(u"tab\tline\nreturn\r."),
            QString::fromUtf16(u"tab\tline\nreturn\r.") },
        { QString::fromUtf16(u"x\uFFFEy\uFFFFz"), QStringLiteral("xyz") },
        { QString::fromUtf16(u"caf\u00e9 \u20ac \U0001F600"),
            QString::fromUtf16(u"caf\u00e9 \u20ac \U0001F600") },
        { QString(QChar(0xD83D)) + QStringLiteral("lone high"), QStringLiteral("lone high") },
        { QStringLiteral("lone low") + QChar(0xDE00), QStringLiteral("lone low") },
        { QString(QChar(0xDE00)) + QChar(0xD83D), QString() },
        { QStringLiteral("]]> & <tag>"), QStringLiteral("]]> & <tag>") },
    };
    // Tabs and line breaks are the demanding case: a parser turns raw ones in an attribute into
    // spaces, and a raw carriage return in text into a line feed, so they come back intact only
    // when written as character references.
    for (const Case& c : cases) {
        QByteArray out;
        TasksXML::appendEscapedText(out, c.input);
        const auto back = parsedText(out);
        ASSERT_TRUE(back.has_value()) << out.toStdString();
        EXPECT_EQ(*back, c.kept) << out.toStdString();

        QByteArray attribute;
        TasksXML::appendEscapedAttribute(attribute, c.input);
        const auto backAttribute = parsedAttribute(attribute);
        ASSERT_TRUE(backAttribute.has_value()) << attribute.toStdString();
        EXPECT_EQ(*backAttribute, c.kept) << attribute.toStdString();
    }
}

TEST(TasksXMLEscaping, EveryCodeUnitGivesReadableXml)
{
    // All 65536 code units in one text, then each unit on its own next to a letter.
    QString all;
    // Ascending order puts 0xDBFF right before 0xDC00, which makes one valid pair, U+10FC00; the
    // other surrogates stand unpaired.
    for (int u = 0; u < 0x10000; ++u)
        all.append(QChar(char16_t(u)));
    QByteArray out;
    TasksXML::appendEscapedText(out, all);
    EXPECT_TRUE(parsedText(out).has_value());
    // The letter after each unit leaves a high surrogate without a partner, so here every
    // surrogate is met alone. Only readability is checked, not which characters remain.
    for (int u = 0; u < 0x10000; ++u) {
        QByteArray one;
        TasksXML::appendEscapedAttribute(
            one, QString(QString(QChar(char16_t(u))) + QLatin1Char('a')));
        ASSERT_TRUE(parsedAttribute(one).has_value()) << u;
    }
}
