/*
 * Checks the lookup of texts and the filling of their placeholders. localized() finds a key in the
 * table of the current language, then in the English one, and otherwise returns the key;
 * formatted() then puts the arguments into the result. Tables are JSON files added per language,
 * each entry holding a text and a comment for translators. Language and tables belong to the whole
 * process, so a test that sets the language also hands it back, which setLanguage does when given
 * an empty string by choosing from the environment.
 */
#include "platform/Localization.h"

#include "ScopedVariable.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

struct FormatCase {
    const char* format;
    QVariantList args;
    const char* expected;
};

class Formatted : public ::testing::TestWithParam<FormatCase> { };

TEST_P(Formatted, FillsThePlatformPlaceholders)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatted(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected));
}

// An argument is converted to what the placeholder asks for, so 2.9 under %d gives 2.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes out right only if it stays
// an integer throughout. A missing argument gives an empty text or 0, and an unknown conversion or
// an excessive width is left as written. The last row has "%1" inside an argument: inserted text
// is not searched for placeholders again.
INSTANTIATE_TEST_SUITE_P(Table, Formatted,
    ::testing::Values(FormatCase { "%@ and %@", { QStringLiteral("tea"), QStringLiteral("cake") },
                          "tea and cake" },
        FormatCase { "%d Delete Session(s)", { 3 }, "3 Delete Session(s)" },
        FormatCase { "%ld runs", { QVariant::fromValue(qint64(9007199254740993LL)) },
            "9007199254740993 runs" },
        FormatCase { "%lld %qd %i", { -1, 2, 3 }, "-1 2 3" },
        FormatCase {
            "%2$@ %1$@", { QStringLiteral("world"), QStringLiteral("hello") }, "hello world" },
        FormatCase { "%1$@, %1$@!", { QStringLiteral("again") }, "again, again!" },
        FormatCase { "%2$d of %1$ld", { 10, 4 }, "4 of 10" }, FormatCase { "100%%", {}, "100%" },
        FormatCase { "%%d", { 5 }, "%d" }, FormatCase { "%02d:%02d", { 5, 7 }, "05:07" },
        FormatCase { "%.1f h", { 2.26 }, "2.3 h" },
        FormatCase { "%5s|%-4@|", { QStringLiteral("ab"), QStringLiteral("c") }, "   ab|c   |" },
        FormatCase { "%lu %x %X", { 7, 255, 255 }, "7 ff FF" },
        FormatCase { "%@ %@", { 5, 1.5 }, "5 1.5" }, FormatCase { "%d", { 2.9 }, "2" },
        FormatCase { "missing: [%@] [%d]", {}, "missing: [] [0]" },
        FormatCase { "trailing %", {}, "trailing %" },
        FormatCase { "odd %y and %9999d", { 1 }, "odd %y and %9999d" },
        FormatCase { "Attività «%@» ✓", { QStringLiteral("più") }, "Attività «più» ✓" },
        FormatCase { "%@", { QStringLiteral("%1 stays") }, "%1 stays" }));

// Adds two small tables to the process before each test. testOnlyInEnglish is left out of the
// Italian one to exercise the fallback, and testRuns names its arguments there in the opposite
// order.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("en.json"),
            R"({"Delete Task": {"text": "Delete Task", "comment": "Undo action name"},
                  "testOnlyInEnglish": {"text": "Only English", "comment": "Test entry"},
                  "testRuns": {"text": "%d runs of %@", "comment": "Count and task"}})");
        write(QStringLiteral("it.json"),
            R"({"Delete Task": {"text": "Elimina attività", "comment": "Undo action name"},
                  "testRuns": {"text": "%2$@: %1$d sessioni", "comment": "Count and task"}})");
        // addTable returns the error as text, so an empty string means success.
        ASSERT_EQ(
            Localization::addTable(QStringLiteral("en"), m_dir.filePath(QStringLiteral("en.json"))),
            QString());
        ASSERT_EQ(
            Localization::addTable(QStringLiteral("it"), m_dir.filePath(QStringLiteral("it.json"))),
            QString());
    }
    void TearDown() override { Localization::setLanguage(QString()); }
    // The file closes when the helper returns, so the JSON is complete on disk before addTable
    // reads it. A failed assertion in here ends only the helper, not its caller.
    void write(const QString& name, const char* json)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QTemporaryDir m_dir;
};

TEST_F(LocalizationTest, LooksUpEnglishAndItalianAndFallsBack)
{
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(localized("Delete Task", "Undo action name"), QStringLiteral("Delete Task"));
    EXPECT_EQ(localized("testOnlyInEnglish"), QStringLiteral("Only English"));
    // A key found in no table comes back unchanged, so there is always something to show.
    EXPECT_EQ(localized("no such key"), QStringLiteral("no such key"));

    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(localized("Delete Task", "Undo action name"), QStringLiteral("Elimina attività"));
    EXPECT_EQ(localized("testOnlyInEnglish"), QStringLiteral("Only English")); // falls back
    EXPECT_EQ(localized("no such key"), QStringLiteral("no such key"));
}

// The arguments are the same in both languages. The Italian text "%2$@: %1$d sessioni" picks them
// by number, which lets a translation change the word order without a change to the caller.
TEST_F(LocalizationTest, LocalizedFormatsReorderTheirArguments)
{
    const QVariantList args { 3, QStringLiteral("Velmora") };
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(formatted(localized("testRuns"), args), QStringLiteral("3 runs of Velmora"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(formatted(localized("testRuns"), args), QStringLiteral("Velmora: 3 sessioni"));
}

TEST_F(LocalizationTest, KeepsTheTranslatorComment)
{
    EXPECT_EQ(
        Localization::comment(QStringLiteral("Delete Task")), QStringLiteral("Undo action name"));
    // Unlike localized(), which returns the key itself, the comment of an unknown key is empty.
    EXPECT_EQ(Localization::comment(QStringLiteral("no such key")), QString());
}

// Both a file that does not parse and one that does not exist must give an error text.
TEST_F(LocalizationTest, ABrokenTableIsReported)
{
    write(QStringLiteral("bad.json"), "{ not json");
    EXPECT_FALSE(
        Localization::addTable(QStringLiteral("en"), m_dir.filePath(QStringLiteral("bad.json")))
            .isEmpty());
    EXPECT_FALSE(
        Localization::addTable(QStringLiteral("en"), m_dir.filePath(QStringLiteral("none.json")))
            .isEmpty());
    EXPECT_EQ(localized("Delete Task"), QStringLiteral("Delete Task"));
}

TEST(LocalizationResources, TheTablesOfEveryLanguageAreCompiledIn)
{
    // Every subsystem's file is read; the kit's zero placeholder is one of the entries.
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_FALSE(localized("0 min").isEmpty());
    Localization::setLanguage(QString());
    // Since an unknown key has an empty comment, this match shows that the entry was really
    // loaded.
    EXPECT_EQ(
        Localization::comment(QStringLiteral("0 min")), QStringLiteral("Zero minutes duration"));
}

// Reads the JSON files straight from the resources and not through Localization, as a lookup needs
// a key and here the whole table has to be searched.
TEST(LocalizationResources, TheItalianTablesUseOneWordForATask)
{
    // "attività" throughout: the lists, menus and alerts name the same thing.
    QStringList mixed;
    const QDir dir(QStringLiteral(":/strings/it"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = table.begin(); it != table.end(); ++it) {
            // Only the Italian text is searched. A key or a comment may contain the word.
            const QString text = it.value().toObject().value(QLatin1String("text")).toString();
            // The stem matches both "compito" and "compiti", at the start of a sentence too.
            if (text.contains(QLatin1String("compit"), Qt::CaseInsensitive))
                mixed << it.key() + QStringLiteral(" = ") + text;
        }
    }
    // The entries are collected first, so one failure lists them all with their keys.
    EXPECT_TRUE(mixed.isEmpty()) << mixed.join(QLatin1Char('\n')).toStdString();
}

struct EnvCase {
    const char* lcAll;
    const char* lang;
    const char* language;
    const char* expected;
};

class LocalizationEnvironment : public ::testing::TestWithParam<EnvCase> { };

TEST_P(LocalizationEnvironment, PicksTheLanguageAsTheCLibraryWould)
{
    const EnvCase& c = GetParam();
    ScopedVariable lcAll("LC_ALL", c.lcAll);
    // LC_MESSAGES ranks between LC_ALL and LANG. It is kept out of the way so that the value on
    // the machine running the test cannot decide the result.
    ScopedVariable lcMessages("LC_MESSAGES", nullptr);
    ScopedVariable lang("LANG", c.lang);
    ScopedVariable language("LANGUAGE", c.language);
    // An empty name asks for a choice from the environment, so this call has to come after the
    // variables are in place.
    Localization::setLanguage(QString());
    EXPECT_EQ(Localization::language(), QString::fromLatin1(c.expected));
}

// LC_ALL goes before LANG: it_CH beats en_US. LANGUAGE is a list tried in order, so "fr:it:en"
// passes over French and gives Italian, but it counts only if a locale other than C is set; with
// neither variable present the "it" is ignored. German falls back to English, and so does
// "italian", because the language code has to match as a whole and not by its first letters.
INSTANTIATE_TEST_SUITE_P(Table, LocalizationEnvironment,
    ::testing::Values(EnvCase { "C.UTF-8", "it_IT.UTF-8", "it", "en" }, // C ignores LANGUAGE
        EnvCase { nullptr, "it_IT.UTF-8", nullptr, "it" },
        EnvCase { "it_CH.UTF-8", "en_US.UTF-8", nullptr, "it" },
        EnvCase { nullptr, "en_GB.UTF-8", "fr:it:en", "it" },
        EnvCase { nullptr, "de_DE.UTF-8", nullptr, "en" }, EnvCase { nullptr, nullptr, "it", "en" },
        EnvCase { nullptr, "italian", nullptr, "en" }));
