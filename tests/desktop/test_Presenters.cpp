/*
 * Tests alerts, file panels and the program's own panels on two levels. QtPresenter is driven
 * through real Qt widgets, which the tests look up among the application's widgets and then click
 * or type into. Presenters is driven through a ScriptedPresenter, which takes over
 * Presenters::current() while it lives, records the requests and gives answers queued beforehand
 * or passed to finishAlert(). On both levels an alert is answered by a button's identity, not its
 * title, and a dialog is a sheet only if its parent's window is visible when it is requested.
 */
#include "ScopedUmask.h"
#include "ScriptedPresenter.h"
#include "TestSupport.h"
#include "desktop/Presenters.h"
#include "desktop/QtPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {
// The sample alert. The tests expect "quit", the first button, to be the default and "cancel", the
// one flagged true, to answer Escape.
AlertRequest quitAnywayAlert(QWidget* parent = nullptr)
{
    AlertRequest r;
    r.messageText = QStringLiteral("Could not save changes while quitting. Quit anyway?");
    r.informativeText = QStringLiteral("Quitting now will lose any changes");
    r.buttons = { { QStringLiteral("quit"), QStringLiteral("Quit anyway"), false },
        { QStringLiteral("cancel"), QStringLiteral("Cancel"), true } };
    r.parent = parent;
    return r;
}

// Looks for the property that makeAlert() sets, so neither title nor layout order matters. The
// result is null for an unknown identity, and most callers use it unchecked, so pass one that the
// alert has.
QAbstractButton* buttonWithIdentity(QMessageBox* box, const QString& identity)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->property("velmoraIdentity").toString() == identity)
            return b;
    }
    return nullptr;
}

// Returns the first visible dialog of type T, or null. Hidden ones are passed over, so a closed
// panel still waiting for its deletion is not found. With several visible, which one comes first
// is not defined.
template <typename T> T* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    }
    // Sheets are children of their window.
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

TEST(QtPresenter, AlertTextsArePlainTextAndButtonsCarryTheirIdentity)
{
    AlertRequest r = quitAnywayAlert();
    // Both texts contain tags that QLabel's default AutoText would render as rich text.
    r.messageText = QStringLiteral("<b>Task</b> & <i>more</i>");
    r.informativeText = QStringLiteral("<a href=\"x\">link</a>");
    // makeAlert() builds the box without showing it, and the caller owns it.
    std::unique_ptr<QMessageBox> box(QtPresenter::makeAlert(r));
    int plainLabels = 0;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == r.messageText || label->text() == r.informativeText) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            ++plainLabels;
        }
    }
    // Shows that the loop met both labels; had it matched none, its format check would have passed
    // unseen.
    EXPECT_EQ(plainLabels, 2);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton(), buttonWithIdentity(box.get(), QStringLiteral("quit")));
    EXPECT_EQ(box->escapeButton(), buttonWithIdentity(box.get(), QStringLiteral("cancel")));
    EXPECT_EQ(
        buttonWithIdentity(box.get(), QStringLiteral("cancel"))->text(), QStringLiteral("Cancel"));
}

TEST(QtPresenter, AlertIsASheetOnlyOnAVisibleWindow)
{
    QWidget window;
    // A child widget, not a window: the sheet must attach to the window around it.
    auto* inner = new QWidget(&window);
    struct Case {
        const char* name;
        QWidget* parent;
        bool showWindow;
        bool sheet;
    };
    // In the first case the window is visible but not named as parent, so its visibility must not
    // matter. The last two differ only in visibility, which alone decides between sheet and
    // application-modal box.
    const Case cases[] = {
        { "no parent", nullptr, true, false },
        { "visible window", inner, true, true },
        { "closed window", inner, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.setVisible(c.showWindow);
        // The box goes at the end of each pass, while the window still lives. Qt then takes it off
        // its parent's children, so it is not deleted twice.
        std::unique_ptr<QMessageBox> box(QtPresenter::makeAlert(quitAnywayAlert(c.parent)));
        EXPECT_EQ(box->windowModality(), c.sheet ? Qt::WindowModal : Qt::ApplicationModal);
        EXPECT_EQ(box->parentWidget(), c.sheet ? &window : nullptr);
        EXPECT_EQ(Presenters::sheetWindow(c.parent), c.sheet ? &window : nullptr);
    }
}

TEST(QtPresenter, NonBlockingAlertReturnsAtOnceAndReportsTheClickedButtonByIdentity)
{
    QWidget window;
    window.show();
    std::optional<QString> answer;
    QtPresenter presenter;
    presenter.showAlert(quitAnywayAlert(&window), [&](const QString& id) { answer = id; });
    // No answer yet: showAlert() has returned with the box still open.
    EXPECT_FALSE(answer);
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // The platform may lay the buttons out in any order: only the identity counts.
    buttonWithIdentity(box, QStringLiteral("cancel"))->click();
    // No event loop runs after the click, so the callback must have been called from within
    // click().
    EXPECT_EQ(answer, QStringLiteral("cancel"));
}

TEST(QtPresenter, EscapeAnswersTheCancelButton)
{
    std::optional<QString> answer;
    QtPresenter presenter;
    presenter.showAlert(quitAnywayAlert(), [&](const QString& id) { answer = id; });
    QMessageBox* box = openDialog<QMessageBox>();
    ASSERT_TRUE(box);
    // QMessageBox treats Escape as a click on its escape button, so the callback gets that
    // button's identity.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(answer, QStringLiteral("cancel"));
}

TEST(QtPresenter, BlockingAlertWaitsForTheAnswer)
{
    QtPresenter presenter;
    // This has to be queued first, as runAlert() does not return until it is answered. The timer
    // fires in the event loop that runs meanwhile, when the box is already up.
    QTimer::singleShot(0, [] {
        if (QMessageBox* box = openDialog<QMessageBox>())
            buttonWithIdentity(box, QStringLiteral("quit"))->click();
    });
    EXPECT_EQ(presenter.runAlert(quitAnywayAlert()), QStringLiteral("quit"));
}

TEST(QtPresenter, SavePanelProposesTheNameAndType)
{
    QTemporaryDir dir;
    FilePanelRequest r;
    r.mode = FilePanelMode::Save;
    r.message = QStringLiteral("Choose a location for the export file");
    r.proposedName = QStringLiteral("Velmora export.xml");
    r.directory = dir.path();
    r.allowedTypes = { QStringLiteral("xml") };
    std::unique_ptr<QFileDialog> panel(QtPresenter::makeFilePanel(r));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("xml"));
    // Without typeTitles the type in capitals serves as title: "xml" gives "XML (*.xml)".
    EXPECT_EQ(panel->nameFilters(), QStringList { QStringLiteral("XML (*.xml)") });
    EXPECT_EQ(panel->windowTitle(), r.message);
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
}

TEST(QtPresenter, SavePanelOffersTitledTypesAndTheChosenOneIsTheExtension)
{
    QTemporaryDir dir;
    FilePanelRequest r;
    r.mode = FilePanelMode::Save;
    r.proposedName = QStringLiteral("Report.csv");
    r.directory = dir.path();
    r.allowedTypes = { QStringLiteral("csv"), QStringLiteral("tsv") };
    // Titles belong to allowedTypes by index: "Comma" to csv, "Tab" to tsv.
    r.typeTitles = { QStringLiteral("Comma"), QStringLiteral("Tab") };
    r.typeLabel = QStringLiteral("Separated with:");
    std::unique_ptr<QFileDialog> panel(QtPresenter::makeFilePanel(r));
    EXPECT_EQ(panel->nameFilters(),
        (QStringList { QStringLiteral("Comma (*.csv)"), QStringLiteral("Tab (*.tsv)") }));
    EXPECT_EQ(panel->labelText(QFileDialog::FileType), QStringLiteral("Separated with:"));
    // The first allowed type is the default until another filter is chosen.
    EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("csv"));
    panel->selectNameFilter(QStringLiteral("Tab (*.tsv)"));
    // Qt emits filterSelected when the user picks a filter, not when selectNameFilter() is called,
    // so the test emits it to run the code that changes the suffix.
    emit panel->filterSelected(QStringLiteral("Tab (*.tsv)"));
    EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("tsv"));
}

TEST(QtPresenter, NonBlockingOpenPanelAnswersThePathOrNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tasks.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FilePanelRequest r;
    r.message = QStringLiteral("Select an XML file to import");
    r.directory = dir.path();
    r.allowedTypes = { QStringLiteral("xml") };
    QtPresenter presenter;

    // A list instead of one value, so that a callback called twice, or not at all, shows in the
    // size.
    std::vector<std::optional<QString>> answers;
    presenter.showFilePanel(r, [&](const std::optional<QString>& p) { answers.push_back(p); });
    QFileDialog* panel = openDialog<QFileDialog>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    panel->reject();
    presenter.showFilePanel(r, [&](const std::optional<QString>& p) { answers.push_back(p); });
    QCoreApplication::processEvents(); // the first panel goes
    panel = openDialog<QFileDialog>();
    ASSERT_TRUE(panel);
    // Typed, as the folder's listing loads in the background.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("tasks.xml"));
    // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the call
    // through the base still runs the file dialog's version.
    static_cast<QDialog*>(panel)->accept();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[1], file);
}

TEST(QtPresenter, ThePanelsRememberedFoldersAreTheUsersAloneWhateverTheUmask)
{
    const QString remembered
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/QtProject.conf");
    // Starts without the file, so that the mode checked at the end belongs to a newly created one.
    QFile::remove(remembered);
    QTemporaryDir dir;
    {
        // This umask removes only write permission for group and others: a file created with 0666
        // would end up as 0644, readable by everyone. The 0600 expected below therefore cannot
        // come from the umask.
        ScopedUmask mask(022);
        FilePanelRequest r;
        r.message = QStringLiteral("Choose a location for the export file");
        r.directory = dir.path();
        r.mode = FilePanelMode::Save;
        r.proposedName = QStringLiteral("Report.csv");
        QtPresenter presenter;
        presenter.showFilePanel(r, [](const std::optional<QString>&) {});
        QFileDialog* panel = openDialog<QFileDialog>();
        ASSERT_TRUE(panel);
        panel->reject();
        // Qt writes the panel's state when the panel goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(QFileInfo::exists(remembered)) << "Qt keeps the panel's folders there";
    // The keyword is needed because the function stat() has the same name as the type.
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(remembered).constData(), &status), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, mode_t(0600));
}

TEST(Presenters, OwnPanelIsASheetOnAVisibleWindowElseApplicationModalAndNeverBlocks)
{
    QWidget window;
    for (bool visible : { true, false }) {
        SCOPED_TRACE(visible ? "visible window" : "closed window");
        window.setVisible(visible);
        // presentPanel() takes over the panel, which is deleted after closing. The QPointer then
        // becomes null, so the test can see that without touching freed memory.
        QPointer<QWidget> panel = new QWidget();
        Presenters::presentPanel(panel, &window);
        // Back here at once, with the panel up.
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        // Even with a parent the panel must be a window of its own; a plain child widget would be
        // drawn inside the parent.
        EXPECT_TRUE(panel->isWindow());
        EXPECT_EQ(panel->windowModality(), visible ? Qt::WindowModal : Qt::ApplicationModal);
        EXPECT_EQ(panel->parentWidget(), visible ? &window : nullptr);
        panel->close();
        // close() only schedules the deletion, so it is carried out here before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }
}

TEST(Presenters, AModelessPanelStaysAboveAVisibleWindowAndBlocksNothing)
{
    QWidget window;
    for (bool visible : { true, false }) {
        SCOPED_TRACE(visible ? "visible window" : "closed window");
        window.setVisible(visible);
        QPointer<QWidget> panel = new QWidget();
        // Modeless changes the modality alone: the parent is chosen as for a sheet, the visible
        // window or none.
        Presenters::presentPanel(panel, &window, Presenters::PanelModality::Modeless);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->isWindow());
        EXPECT_EQ(panel->windowModality(), Qt::NonModal);
        EXPECT_EQ(panel->parentWidget(), visible ? &window : nullptr);
        // With no active modal widget, input to the other windows is not held back.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }
}

TEST(Presenters, ScriptedPresenterIsInUseForItsLifetime)
{
    // The address is kept to show that the end of the inner block brings back the same presenter,
    // not merely another one.
    Presenter* production = &Presenters::current();
    EXPECT_EQ(production, &Presenters::qt());
    {
        ScriptedPresenter scripted;
        EXPECT_EQ(&Presenters::current(), &scripted);
    }
    EXPECT_EQ(&Presenters::current(), production);
}

TEST(Presenters, ScriptedAlertAnswersOnTheNextTurnAndRecordsTheSheet)
{
    // The scripted answer is delivered on this loop, so it arrives when the test calls drain() and
    // not before.
    ScopedVirtualLoop v;
    ScriptedPresenter scripted;
    QWidget window;
    window.show();
    scripted.answerAlert(QStringLiteral("cancel"));
    std::optional<QString> answer;
    Presenters::current().showAlert(
        quitAnywayAlert(&window), [&](const QString& id) { answer = id; });
    EXPECT_FALSE(answer); // the caller goes on first, as with a real sheet
    v.loop.drain();
    EXPECT_EQ(answer, QStringLiteral("cancel"));
    ASSERT_EQ(scripted.alerts().size(), 1u);
    EXPECT_EQ(scripted.alerts()[0].sheetWindow, &window);
    EXPECT_FALSE(scripted.alerts()[0].blocking);
    EXPECT_EQ(scripted.alerts()[0].request.messageText,
        QStringLiteral("Could not save changes while quitting. Quit anyway?"));

    // The same parent, now hidden, gives no sheet. runAlert() returns the answer itself, so this
    // half needs no drain().
    window.hide();
    scripted.answerAlert(QStringLiteral("quit"));
    EXPECT_EQ(Presenters::current().runAlert(quitAnywayAlert(&window)), QStringLiteral("quit"));
    EXPECT_EQ(scripted.alerts()[1].sheetWindow, nullptr);
    EXPECT_TRUE(scripted.alerts()[1].blocking);
}

TEST(Presenters, UnansweredNonBlockingAlertStaysOpenUntilFinished)
{
    // No answer is queued, so the alert counts as open until finishAlert() supplies one, which
    // calls the callback directly.
    ScriptedPresenter scripted;
    std::optional<QString> answer;
    Presenters::current().showAlert(quitAnywayAlert(), [&](const QString& id) { answer = id; });
    EXPECT_EQ(scripted.openAlerts(), 1);
    scripted.finishAlert(QStringLiteral("quit"));
    EXPECT_EQ(answer, QStringLiteral("quit"));
    EXPECT_EQ(scripted.openAlerts(), 0);
}

TEST(Presenters, ScriptedAnswerThatIsNoButtonFailsTheTest)
{
    // Passes only if the block yields exactly one non-fatal failure containing the given text. The
    // comparison inside must therefore succeed, which means that a rejected answer falls back to
    // "cancel".
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPresenter scripted;
            scripted.answerAlert(QStringLiteral("Quit anyway")); // a title, not an identity
            EXPECT_EQ(Presenters::current().runAlert(quitAnywayAlert()), QStringLiteral("cancel"));
        },
        "is not a button");
}

TEST(Presenters, ScriptedFilePanelsAnswerFromTheQueue)
{
    ScriptedPresenter scripted;
    // The callback now runs inside showFilePanel(), so the test needs no virtual loop.
    scripted.answerImmediately(true);
    scripted.answerFilePanel(QStringLiteral("/tmp/x.xml"));
    // An empty optional stands for a cancelled panel. Answers are used in the order queued: the
    // path goes to showFilePanel(), this one to runFilePanel().
    scripted.answerFilePanel(std::nullopt);
    FilePanelRequest r;
    r.mode = FilePanelMode::Save;
    r.proposedName = QStringLiteral("Velmora export.xml");
    // The start value differs from both queued answers, so a callback that never ran would be
    // noticed.
    std::optional<QString> first = QStringLiteral("unset");
    Presenters::current().showFilePanel(r, [&](const std::optional<QString>& p) { first = p; });
    EXPECT_EQ(first, QStringLiteral("/tmp/x.xml"));
    EXPECT_EQ(Presenters::current().runFilePanel(r), std::nullopt);
    ASSERT_EQ(scripted.panels().size(), 2u);
    EXPECT_EQ(scripted.panels()[0].request.proposedName, QStringLiteral("Velmora export.xml"));
    EXPECT_EQ(scripted.unusedAnswers(), 0);
}

TEST(Presenters, PresentErrorShowsTheDescriptionWithOneButtonAndDoesNotRecover)
{
    ScriptedPresenter scripted;
    scripted.answerAlert(QStringLiteral("ok"));
    // The result is false although the user pressed the button: acknowledging an error does not
    // count as recovering from it.
    EXPECT_FALSE(Presenters::presentError(QStringLiteral("The disk is full.")));
    ASSERT_EQ(scripted.alerts().size(), 1u);
    const AlertRequest& shown = scripted.alerts()[0].request;
    EXPECT_EQ(shown.messageText, QStringLiteral("The disk is full."));
    ASSERT_EQ(shown.effectiveButtons().size(), 1u);
    EXPECT_EQ(shown.effectiveButtons()[0].title, QStringLiteral("OK"));
}
} // namespace
