// The Help menu's web pages and documents: which addresses the opener takes, the page
// settings, the document windows, the shell's text table and the program's name.
#include "test_ApplicationLaunchSupport.h"

#include "RecordingUrlOpener.h"

#include "app/BundleInfo.h"
#include "app/MainMenu.h"
#include "app/MessageViewController.h"
#include "app/ShellText.h"
#include "app/WebPage.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "desktop/SceneRegistry.h"
#include "kit/TagHolder.h"
#include "platform/Localization.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// ---- The opener's rule ----

struct AddressCase {
    // Read as UTF-8 and parsed by QUrl in its tolerant default mode, so a row may hold text that
    // is no usable address, down to the empty string.
    const char* address;
    bool allowed;
};

// Each row of the table below runs as a test of its own, so one wrong verdict does not hide the
// others.
class OpenerRule : public ::testing::TestWithParam<AddressCase> { };

// The verdict is asked for twice, from the static rule and through the shared opener, so the two
// cannot drift apart. An allowed row gives true, one recorded address and no refusal in the log; a
// refused row gives false, nothing recorded and the log line.
TEST_P(OpenerRule, OnlyHttpsOrLoopbackHttpIsOpened)
{
    const QUrl url(QString::fromUtf8(GetParam().address));
    EXPECT_EQ(UrlOpener::isAllowed(url), GetParam().allowed);
    // Both the recorder and the log capture must exist before open() is called below, since they
    // are read afterwards for what that one call did.
    RecordingUrlOpener opener;
    ScopedLogCapture log;
    EXPECT_EQ(UrlOpener::shared().open(url), GetParam().allowed);
    EXPECT_EQ(opener.opened().size(), GetParam().allowed ? 1u : 0u);
    EXPECT_EQ(log.contains(QStringLiteral("Refused to open")), !GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenerRule,
    ::testing::Values(AddressCase { "https://velmora.app/help/", true },
        AddressCase { "HTTPS://Example.org/a?b=c#d", true },
        AddressCase { "http://127.0.0.1:8080/page", true },
        AddressCase { "http://127.9.9.9/page", true }, AddressCase { "http://localhost/x", true },
        AddressCase { "http://[::1]:99/x", true }, AddressCase { "http://example.org/", false },
        AddressCase { "http://127.0.0.1.example.org/", false },
        AddressCase { "http://localhost.example.org/", false },
        AddressCase { "file:///etc/passwd", false }, AddressCase { "javascript:alert(1)", false },
        AddressCase { "ftp://example.org/file", false },
        AddressCase { "mailto:someone@example.org", false }, AddressCase { "https://", false },
        AddressCase { "velmora.app/help", false }, AddressCase { "", false }));

// ---- The page settings ----

TEST(WebPageTable, TagsZeroToSixNameThePagesAndNothingElseDoes)
{
    // The loop starts below the valid range and ends above it, so both edges are crossed: -1 and 7
    // must give no page, 0 and 6 must give one.
    for (int tag = -2; tag <= 9; ++tag) {
        const std::optional<WebPage> page = webPageFromRawValue(tag);
        EXPECT_EQ(page.has_value(), tag >= 0 && tag <= 6) << tag;
        if (page) {
            // The number must survive the round trip, because tags and enum values are used in
            // place of each other.
            EXPECT_EQ(static_cast<int>(*page), tag);
        }
    }
}

TEST(WebPageTable, EveryPageHasAnHttpsDefaultAndItsOwnSetting)
{
    // The loop below expects the built-in addresses, so it has to run before the two settings
    // further down are written.
    ScopedDefaults defaults;
    QStringList keys;
    for (int tag = 0; tag <= 6; ++tag) {
        const WebPage page = *webPageFromRawValue(tag);
        // Strict parsing makes QUrl reject malformed text where the tolerant mode would repair it,
        // so a stray character in a default address fails here.
        const QUrl url(webPageURL(page), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << tag;
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << tag;
        EXPECT_TRUE(UrlOpener::isAllowed(url)) << tag;
        keys.append(webPageSettingKey(page));
    }
    keys.removeDuplicates();
    // Seven keys are left only if no two pages share one. With a shared key, changing the address
    // of one page would change another page as well.
    EXPECT_EQ(keys.size(), 7);
    // The feed page is the document the update check reads.
    EXPECT_TRUE(
        webPageURL(WebPage::updateFeed).endsWith(QStringLiteral("/version_checking/Velmora.xml")));

    // A stored string takes the place of the default at the next call, with nothing to reload in
    // between.
    UserDefaults::standard().setString(
        webPageSettingKey(WebPage::homePage), QStringLiteral("https://example.org/home"));
    EXPECT_EQ(webPageURL(WebPage::homePage), QStringLiteral("https://example.org/home"));
    // A value that is not a string is no address.
    UserDefaults::standard().setInteger(webPageSettingKey(WebPage::help), 3);
    // The stored number must lead back to the default and not be turned into the text "3".
    EXPECT_EQ(webPageURL(WebPage::help), webPageDefaultURL(WebPage::help));
}

// ---- The commands ----

// Anything that carries a tag, as the menu items do.
class TaggedObject : public QObject, public TagHolder {
public:
    explicit TaggedObject(int tag)
        : m_tag(tag)
    {
    }
    int tag() const override { return m_tag; }
    void setTag(int tag) override { m_tag = tag; }

private:
    int m_tag;
};

// The tests either hand the application a TaggedObject as the sender or trigger the menu's own
// actions. They then read the result from the recorder or from the document windows that are open.
class WebPageCommandTest : public AppTest {
protected:
    void SetUp() override { launch(); }
    // The language is shared state that outlives a test, so without this reset the Italian set by
    // one test would still hold in the next.
    void TearDown() override { Localization::setLanguage(QString()); }

    // The Help menu's command items, in menu order.
    std::vector<QAction*> helpItems()
    {
        std::vector<QAction*> items;
        for (const MenuEntry& menu : app->menus().menus()) {
            // The menu is found by its translated title, ampersand included. If no title matches,
            // the list stays empty and the caller's size check fails.
            if (menu.title != localized("&Help"))
                continue;
            // Entries of other kinds are passed over, and submenus are not searched. The action is
            // looked up by selector and tag together, because several items share the openUrl
            // selector and differ only in their tag.
            for (const MenuEntry& e : menu.children)
                if (e.kind == MenuEntry::Kind::Command)
                    items.push_back(app->router().action(e.selector, e.tag));
        }
        return items;
    }
    // Writes under the same key that the page lookup reads, so the next openUrl for that page uses
    // the new address.
    void setAddress(WebPage page, const QString& address)
    {
        UserDefaults::standard().setString(webPageSettingKey(page), address);
    }
    // The document windows open now.
    std::vector<MessageViewController*> documentWindows()
    {
        std::vector<MessageViewController*> out;
        // Hidden windows are left out, so a closed document no longer counts even if its object
        // still exists. The order is whatever Qt returns, so callers that care which window is
        // which must search or sort.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessageViewController*>(w); m && m->isVisible())
                out.push_back(m);
        return out;
    }

    // As a member it is built before SetUp launches the application, so it is in place for the
    // whole test.
    RecordingUrlOpener opener;
};

TEST_F(WebPageCommandTest, TagTwoHandsTheHomePageSettingToTheOpener)
{
    // An address that differs from the default proves that the command reads the setting and does
    // not fall back on the built-in page.
    setAddress(WebPage::homePage, QStringLiteral("https://example.org/home"));
    TaggedObject sender(2);
    app->openUrl(&sender);
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened()[0], QUrl(QStringLiteral("https://example.org/home")));
}

// Each call has a different reason to open nothing: a tag without a page, a sender without a tag,
// no sender, text that is no address, and a scheme that the opener refuses. One recorder covers
// them all, so a single address slipping through fails the test at the end.
TEST_F(WebPageCommandTest, WhatOpensNothing)
{
    ScopedLogCapture log;
    TaggedObject nine(9);
    app->openUrl(&nine);
    // A plain QObject is no TagHolder, so there is no tag to read from it.
    QObject untagged;
    app->openUrl(&untagged);
    app->openUrl(nullptr);
    setAddress(WebPage::help, QStringLiteral("not an address at all"));
    TaggedObject help(0);
    app->openUrl(&help);
    setAddress(WebPage::support, QStringLiteral("file:///etc/passwd"));
    TaggedObject support(1);
    app->openUrl(&support);
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Refused to open file:///etc/passwd")));
    // A refusal is only logged; the user gets no alert.
    EXPECT_TRUE(presenter.alerts().empty());
}

TEST_F(WebPageCommandTest, TheHelpMenuOpensEachPageAndDocument)
{
    struct Item {
        QString selector;
        int tag;
    };
    // The list is in menu order: five web pages, two documents, then the version check. Tags 3 and
    // 4 are valid pages but have no item in this menu.
    const std::vector<Item> expected { { MainMenu::Command::openUrl, 0 },
        { MainMenu::Command::openUrl, 1 }, { MainMenu::Command::openUrl, 2 },
        { MainMenu::Command::openUrl, 5 }, { MainMenu::Command::openUrl, 6 },
        { MainMenu::Command::showMessage, 0 }, { MainMenu::Command::showMessage, 1 },
        { MainMenu::Command::checkVersion, 0 } };
    const std::vector<QAction*> items = helpItems();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // A selector and tag without an action would give null here, and the lines after it use
        // the pointer.
        ASSERT_NE(items[i], nullptr);
        EXPECT_EQ(ActionRouter::selectorOf(items[i]), expected[i].selector) << i;
        EXPECT_EQ(ActionRouter::tagOf(items[i]), expected[i].tag) << i;
        EXPECT_TRUE(app->router().validate(items[i])) << i;
        EXPECT_FALSE(items[i]->text().isEmpty()) << i;
    }
    // The first five entries are the openUrl ones. The recorder is cleared before each trigger, so
    // the count of one belongs to that item alone. No address has been set in this test, so the
    // defaults are expected.
    for (size_t i = 0; i < 5; ++i) {
        opener.clear();
        items[i]->trigger();
        ASSERT_EQ(opener.opened().size(), 1u) << i;
        EXPECT_EQ(opener.opened()[0].toString(),
            webPageDefaultURL(*webPageFromRawValue(expected[i].tag)));
    }
    // Items 5 and 6 are the two showMessage commands. Item 7, the version check, has its selector
    // and tag compared above but is not triggered.
    items[5]->trigger();
    items[6]->trigger();
    ASSERT_EQ(documentWindows().size(), 2u);
    EXPECT_EQ(app->appName(), QStringLiteral("Velmora"));
    // Help is also the F1 key.
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST_F(WebPageCommandTest, EachDocumentCommandOpensANewReadOnlyWindow)
{
    TaggedObject acknowledgments(0);
    app->showMessage(&acknowledgments);
    // The same command a second time must build a second window and not bring the first one back.
    app->showMessage(&acknowledgments);
    std::vector<MessageViewController*> shown = documentWindows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    for (MessageViewController* window : shown) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Acknowledgments"));
        EXPECT_EQ(window->message(), Message::acknowledgments);
        EXPECT_FALSE(window->editable());
        EXPECT_TRUE(window->textView()->isReadOnly());
        // The address ties the window to the resource of its own message; the text taken next
        // shows that the resource was really loaded.
        EXPECT_EQ(
            window->messageUrl(), MessageViewController::resourceUrl(Message::acknowledgments));
        const QString text = window->textView()->toPlainText();
        for (const char* name :
            { "Qt 6", "SQLite", "GoogleTest", "GNU Lesser General Public License" })
            EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
    }
    // The first two windows are still open, so the licence makes three.
    TaggedObject licence(1);
    app->showMessage(&licence);
    shown = documentWindows();
    ASSERT_EQ(shown.size(), 3u);
    // Found by its message and not by its position, because the order of the list is not fixed.
    auto it = std::find_if(shown.begin(), shown.end(),
        [](MessageViewController* w) { return w->message() == Message::licenseAgreement; });
    ASSERT_NE(it, shown.end());
    EXPECT_EQ((*it)->windowTitle(), localized("LicenseTitle"));
    // The literal is checked as well as the lookup: if the table handed back the bare key
    // "LicenseTitle", the line above would still pass and this one would fail.
    EXPECT_EQ((*it)->windowTitle(), QStringLiteral("License Agreement"));
    const QString agreement = (*it)->textView()->toPlainText();
    EXPECT_TRUE(agreement.contains(QStringLiteral("No warranty")));
    // It names the program's licence and where its full text is.
    EXPECT_TRUE(agreement.contains(QStringLiteral("GNU General Public License")));
    EXPECT_TRUE(agreement.contains(QStringLiteral("any later version")));
    EXPECT_TRUE(agreement.contains(QStringLiteral("LICENSE")));
    // Closing one leaves the others.
    (*it)->closeAction();
    // Pending events run before the recount, so whatever closing left in the queue has been
    // handled. Three windows less one gives two.
    QApplication::processEvents();
    EXPECT_EQ(documentWindows().size(), 2u);
}

TEST_F(WebPageCommandTest, TheDocumentsComeInItalian)
{
    // The language changes after the launch, so the windows must pick it up when they are opened
    // and not when the program starts.
    Localization::setLanguage(QStringLiteral("it"));
    TaggedObject acknowledgments(0), licence(1);
    app->showMessage(&acknowledgments);
    app->showMessage(&licence);
    const std::vector<MessageViewController*> shown = documentWindows();
    ASSERT_EQ(shown.size(), 2u);
    QStringList titles { shown[0]->windowTitle(), shown[1]->windowTitle() };
    // Sorting makes the comparison independent of the window order: "Contratto" comes before
    // "Riconoscimenti".
    titles.sort();
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Contratto di licenza"), QStringLiteral("Riconoscimenti") }));
    // The title alone could be Italian over an English text, so the path shows that the document
    // itself comes from the Italian folder.
    for (MessageViewController* window : shown)
        EXPECT_TRUE(window->messageUrl().path().startsWith(QStringLiteral("/documents/it/")));
}

TEST_F(WebPageCommandTest, LinksInADocumentGoToTheOpener)
{
    TaggedObject acknowledgments(0);
    app->showMessage(&acknowledgments);
    MessageViewController* window = documentWindows().at(0);
    QTextBrowser* view = window->textView();
    // The signal is emitted directly in place of a click, so the test need not find where a link
    // is drawn. Of the three links only the https one may arrive: the file address fails the
    // opener's rule, and "#lgpl" is a bare fragment with neither scheme nor host.
    emit view->anchorClicked(QUrl(QStringLiteral("https://download.qt.io/")));
    emit view->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit view->anchorClicked(QUrl(QStringLiteral("#lgpl")));
    ASSERT_EQ(opener.opened().size(), 1u);
    EXPECT_EQ(opener.opened()[0], QUrl(QStringLiteral("https://download.qt.io/")));
    // The window still shows its document.
    EXPECT_EQ(view->source(), window->messageUrl());
}

TEST_F(WebPageCommandTest, AnEmptyAddressLeavesTheWindowBlank)
{
    MessageViewController controller;
    controller.setMessageUrl(MessageViewController::resourceUrl(Message::licenseAgreement));
    // The text must be there first; otherwise the blank view after the null address would prove
    // nothing about clearing.
    EXPECT_FALSE(controller.textView()->toPlainText().isEmpty());
    controller.setMessageUrl(QUrl());
    EXPECT_TRUE(controller.textView()->toPlainText().isEmpty());
}

TEST_F(WebPageCommandTest, TheDocumentFollowsADarkPalette)
{
    MessageViewController controller;
    controller.setMessageUrl(MessageViewController::resourceUrl(Message::licenseAgreement));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    // The palette is set after the document was loaded, so the change has to reach text that is
    // already in the view.
    controller.setPalette(dark);
    controller.resize(500, 400);
    // Grabbing paints the viewport into a picture, so the window need not be shown on a screen.
    const QImage image = controller.textView()->viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // A point five pixels in from the bottom right corner is taken as background. The Base colour
    // (20, 20, 20) has a grey value of 20, well under the limit of 50.
    EXPECT_LT(qGray(image.pixel(image.width() - 5, image.height() - 5)), 50);
    int light = 0;
    // Each comparison adds 0 or 1, so this counts light pixels. The text colour has a grey value
    // of 235 and passes 180, while the background of 20 does not. Dark letters on the dark
    // background would leave the count near zero.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            light += qGray(image.pixel(x, y)) > 180;
    EXPECT_GT(light, 200) << "the text is drawn in the palette's light text colour";
}

TEST(WebPageCommandDeathTest, ADocumentTagOtherThanZeroOrOneStops)
{
    // In this style the child process starts the test program afresh instead of only forking,
    // which is the dependable way when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The delegate and its helpers are built inside the statement, so they exist only in the child
    // process. Tag 2 is the first number past the two documents, although it is a valid tag for a
    // web page.
    EXPECT_DEATH(
        {
            ScopedDefaults defaults;
            QuitRouter quit;
            ApplicationDelegate delegate(&quit);
            TaggedObject sender(2);
            delegate.showMessage(&sender);
        },
        "Cannot instantiate Message View controller");
    // Here the tag is valid but the window's scene is not registered, and the same message must
    // appear. The scene is removed in the child process only, so the registry of the running test
    // program keeps it.
    EXPECT_DEATH(
        {
            ScopedDefaults defaults;
            QuitRouter quit;
            ApplicationDelegate delegate(&quit);
            SceneRegistry::main().unregisterScene(MessageViewController::sceneIdentifier());
            TaggedObject sender(0);
            delegate.showMessage(&sender);
        },
        "Cannot instantiate Message View controller");
}

// ---- The text table ----

struct TextCase {
    ShellTextKind kind;
    // The values for the places in the phrase, in order; empty for a fixed text.
    QStringList args;
    // Both texts are read as UTF-8, which the "è" in an Italian row needs.
    const char* english;
    const char* italian;
};

class ShellTextTable : public ::testing::TestWithParam<TextCase> {
protected:
    void TearDown() override { Localization::setLanguage(QString()); }
};

TEST_P(ShellTextTable, EveryRowInEnglishAndItalian)
{
    const TextCase& c = GetParam();
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(shellText(c.kind, c.args), QString::fromUtf8(c.english));
    // The same call is repeated after the switch, so the text has to be looked up at each call and
    // not kept from the first one.
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(shellText(c.kind, c.args), QString::fromUtf8(c.italian));
}

using K = ShellTextKind;
// The actionPhrase row is the same in both languages because the phrase is put together from its
// arguments: "Delete", "3" and "sessions" joined by spaces. The version description takes the new
// version first and the present one second.
INSTANTIATE_TEST_SUITE_P(Table, ShellTextTable,
    ::testing::Values(TextCase { K::newVersionAvailable, { QStringLiteral("2.1") },
                          "New version 2.1 available.", "Nuova versione 2.1 disponibile." },
        TextCase { K::newVersionDescription, { QStringLiteral("2.1"), QStringLiteral("2.0") },
            "New version is 2.1, you have 2.0.", "La nuova versione è la 2.1, tu hai la 2.0." },
        TextCase { K::actionPhrase,
            { QStringLiteral("Delete"), QStringLiteral("3"), QStringLiteral("sessions") },
            "Delete 3 sessions", "Delete 3 sessions" },
        TextCase { K::generalPane, {}, "General", "Generale" },
        TextCase { K::updatesPane, {}, "Updates", "Aggiornamenti" },
        TextCase { K::kindLabel, {}, "Kind:", "Tipo:" },
        TextCase { K::lastChecked, {}, "Last checked", "Ultimo controllo" },
        TextCase { K::enableChecking, {}, "Enable Checking", "Attiva il controllo" },
        TextCase { K::enableAutomaticCheck, {}, "Enable automatic check for updates",
            "Attiva il controllo automatico degli aggiornamenti" },
        TextCase { K::disableChecking, {}, "Disable Checking", "Disattiva il controllo" },
        TextCase { K::disableAutomaticCheck, {}, "Disable automatic check for updates",
            "Disattiva il controllo automatico degli aggiornamenti" },
        TextCase { K::licenseAgreementWindow, {}, "License Agreement", "Contratto di licenza" },
        TextCase { K::aboutWindow, {}, "About Velmora", "Informazioni su Velmora" },
        TextCase { K::supportHint, {},
            "If you need support, please click on the question mark button.",
            "Se ti serve assistenza, fai clic sul pulsante con il punto interrogativo." },
        TextCase { K::quitAnywayButton, {}, "Quit Anyway", "Esci comunque" },
        TextCase { K::cancelButton, {}, "Cancel", "Annulla" },
        TextCase { K::okButton, {}, "OK", "OK" }));

struct ErrorCase {
    ShellError error;
    const char* message;
    const char* information;
};

class ShellErrorTable : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(ShellErrorTable, TheErrorRows)
{
    Localization::setLanguage(QStringLiteral("en"));
    const ErrorCase& c = GetParam();
    EXPECT_EQ(shellText(ShellTextKind::errorMessage, c.error), QString::fromUtf8(c.message));
    EXPECT_EQ(
        shellText(ShellTextKind::errorInformation, c.error), QString::fromUtf8(c.information));
    // This fixture has no TearDown, so the body resets the language itself. The checks above are
    // EXPECT, which do not leave the function, so a mismatch still reaches this line.
    Localization::setLanguage(QString());
}

// The first two kinds have fixed texts and carry nothing of their own. The kind "other" passes its
// description and its reason through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ShellErrorTable,
    ::testing::Values(ErrorCase { { ShellError::Kind::commitRefused, {}, {} },
                          "Unable to commit changes.", "Quit canceled, try again later." },
        ErrorCase { { ShellError::Kind::savingFailedWhileQuitting, {}, {} },
            "Could not save changes while quitting. Quit anyway?",
            "Quitting now will lose any changes you have made since the last successful save." },
        ErrorCase { { ShellError::Kind::other, QStringLiteral("The network is down."),
                        QStringLiteral("No route to host.") },
            "The network is down.", "No route to host." },
        // Without a failure reason the information is empty.
        ErrorCase { { ShellError::Kind::other, QStringLiteral("Something failed."), std::nullopt },
            "Something failed.", "" }));

// ---- The program's name ----

struct NameCase {
    // A map of QVariant values lets a row hold the wrong type on purpose, such as the number 7 for
    // a name.
    QVariantMap dictionary;
    const char* name;
};

class AppNameRule : public ::testing::TestWithParam<NameCase> {
protected:
    // The override is shared by the whole program, so it is taken away after each row and later
    // tests read the built-in dictionary again.
    void TearDown() override { BundleInfo::setInfoDictionary(std::nullopt); }
};

TEST_P(AppNameRule, NameThenDisplayNameThenExecutable)
{
    BundleInfo::setInfoDictionary(GetParam().dictionary);
    EXPECT_EQ(BundleInfo::appName(), QString::fromUtf8(GetParam().name));
}

const QString kName = QStringLiteral("CFBundleName");
const QString kDisplay = QStringLiteral("CFBundleDisplayName");
const QString kExecutable = QStringLiteral("CFBundleExecutable");

// The rows take keys away one at a time: with all three the name is "A", without the first it is
// "B", and with the executable alone it is "c". An empty dictionary gives an empty name, not the
// built-in one.
INSTANTIATE_TEST_SUITE_P(Table, AppNameRule,
    ::testing::Values(
        NameCase { { { kName, QStringLiteral("A") }, { kDisplay, QStringLiteral("B") },
                       { kExecutable, QStringLiteral("c") } },
            "A" },
        NameCase {
            { { kDisplay, QStringLiteral("B") }, { kExecutable, QStringLiteral("c") } }, "B" },
        NameCase { { { kExecutable, QStringLiteral("c") } }, "c" },
        // A value that is not a string does not count.
        NameCase { { { kName, 7 }, { kExecutable, QStringLiteral("c") } }, "c" },
        NameCase { {}, "" }));

TEST(BundleInfoTest, TheBuiltDictionaryNamesTheProgramAndItsVersion)
{
    // Any override is dropped first, so the test reads the built-in dictionary whatever ran before
    // it.
    BundleInfo::setInfoDictionary(std::nullopt);
    EXPECT_EQ(BundleInfo::appName(), QStringLiteral("Velmora"));
    EXPECT_EQ(BundleInfo::string(QStringLiteral("CFBundleExecutable")), QStringLiteral("velmora"));
    const std::optional<QString> version = BundleInfo::string(QStringLiteral("CFBundleVersion"));
    // The next line dereferences the value, so a missing version must stop the test here.
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->isEmpty());
    // Both version keys must hold the same text. The number itself is not written down here, so a
    // new version needs no change to this test.
    EXPECT_EQ(BundleInfo::string(QStringLiteral("CFBundleShortVersionString")), version);
}

} // namespace
