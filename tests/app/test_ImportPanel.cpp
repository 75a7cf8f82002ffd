/*
 * Checks the panel that accompanies an import, from its start to its outcome. Each panel shares an
 * import report with its test, which moves the report on with begin(), setProgress() and finish()
 * and then reads the panel's widgets. No event loop runs between a report change and the checks on
 * it, so the panel must follow the report within the same call. Until there is an outcome the
 * panel resists closing; afterwards OK, Escape or close() takes it away.
 */
#include "Artefacts.h"
#include "app/ImportPanel.h"

#include "kit/ScrollingTextView.h"
#include "store/ImportReport.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The report has begun but has neither an outcome nor a cancel handler; tests about cancelling add
// the handler before they make the panel.
std::shared_ptr<ImportReport> running()
{
    auto report = std::make_shared<ImportReport>();
    report->begin(QStringLiteral("Importing from “tasks.xml”"));
    return report;
}
} // namespace

TEST(ImportPanel, WhileTheImportRunsItCannotBeClosed)
{
    auto report = running();
    ImportPanel panel(report);
    panel.show();
    EXPECT_EQ(panel.messageLabel()->text(), QStringLiteral("Importing from “tasks.xml”"));
    EXPECT_FALSE(panel.informativeLabel()->isVisible());
    EXPECT_FALSE(panel.okButton()->isEnabled());
    EXPECT_FALSE(panel.accessoryView());
    EXPECT_FALSE(panel.iconLabel()->property("warning").toBool());

    panel.close();
    EXPECT_TRUE(panel.isVisible()) << "closing waits for the outcome";
    // Escape is a second way out beside close(), and it has to be held back as well while there is
    // no outcome.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
}

TEST(ImportPanel, WhileTheImportRunsItShowsHowFarItGotAndOffersCancel)
{
    auto report = running();
    int cancels = 0;
    // The handler ends the report itself, as a real import would when asked to stop. Capturing by
    // reference also keeps the report from holding a shared pointer to itself through its own
    // handler.
    report->setCancelHandler([&] {
        ++cancels;
        report->finishCancelled(QStringLiteral("Import cancelled."));
    });
    ImportPanel panel(report);
    panel.show();
    ASSERT_TRUE(panel.progressBar());
    EXPECT_TRUE(panel.progressBar()->isVisible());
    EXPECT_EQ(panel.progressBar()->value(), 0);
    EXPECT_FALSE(panel.progressBar()->accessibleName().isEmpty());
    EXPECT_TRUE(panel.cancelButton()->isVisible());
    EXPECT_TRUE(panel.cancelButton()->isEnabled());
    EXPECT_TRUE(panel.cancelButton()->isDefault()) << "Return cancels while it runs";
    EXPECT_FALSE(panel.okButton()->isEnabled());

    report->setProgress(0.25);
    // The bar counts in thousandths, so a share of 0.25 becomes 250 and 0.5 becomes 500.
    EXPECT_EQ(panel.progressBar()->value(), 250);
    report->setProgress(0.5);
    EXPECT_EQ(panel.progressBar()->value(), 500);

    // Half-way, as a person sees it: the bar filled up to its middle.
    const QImage shot = panel.grab().toImage();
    EXPECT_TRUE(shot.save(artefactPath(QStringLiteral("import-panel-progress.png"))));
    // Widget positions are in logical pixels but the picture is in device pixels, so both corner
    // and size are scaled. At a ratio of 2 a bar at (10, 20) is found at (20, 40).
    const QRect bar(panel.progressBar()->mapTo(&panel, QPoint(0, 0)) * shot.devicePixelRatio(),
        panel.progressBar()->size() * shot.devicePixelRatio());
    // The two samples lie well away from the middle. On a bar 200 pixels wide they are at 40 and
    // 160, while the fill ends near 100, so a small shift of its edge does not matter.
    const QColor filled = shot.pixelColor(bar.left() + bar.width() / 5, bar.center().y());
    const QColor empty = shot.pixelColor(bar.left() + bar.width() * 4 / 5, bar.center().y());
    const QColor highlight = panel.palette().color(QPalette::Highlight);
    auto near = [](const QColor& a, const QColor& b) {
        // The differences of the three channels are added up, which leaves room for shading by the
        // style. 29 on each gives 87 and counts as near, 30 on each gives 90 and does not.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue())
            < 90;
    };
    EXPECT_TRUE(near(filled, highlight)) << filled.name().toStdString();
    EXPECT_FALSE(near(empty, highlight)) << empty.name().toStdString();

    QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(panel.isVisible()) << "a cancelled import leaves nothing to show";
    EXPECT_TRUE(report->wasCancelled());
}

TEST(ImportPanel, TheOutcomeTakesTheBarAndCancelAway)
{
    auto report = running();
    // An empty handler is enough to make the import cancellable; finishing must end that too, as
    // the last check shows.
    report->setCancelHandler([] {});
    ImportPanel panel(report);
    panel.show();
    report->setProgress(0.9);
    report->finish(ImportReport::Style::Informational, QStringLiteral("Import complete."),
        QStringLiteral("1 task(s) processed."));
    // The bar goes because the import has finished, not because it is full: it stood at 0.9.
    EXPECT_FALSE(panel.progressBar()->isVisible());
    EXPECT_FALSE(panel.cancelButton()->isVisible());
    EXPECT_TRUE(panel.okButton()->isEnabled());
    EXPECT_TRUE(panel.okButton()->isDefault());
    EXPECT_FALSE(report->canCancel());
}

TEST(ImportPanel, ShowsACompleteImport)
{
    auto report = running();
    ImportPanel panel(report);
    panel.show();
    report->finish(ImportReport::Style::Informational, QStringLiteral("Import complete."),
        QStringLiteral("3 task(s) processed."));
    EXPECT_EQ(panel.messageLabel()->text(), QStringLiteral("Import complete."));
    EXPECT_EQ(panel.informativeLabel()->text(), QStringLiteral("3 task(s) processed."));
    EXPECT_TRUE(panel.informativeLabel()->isVisible());
    EXPECT_TRUE(panel.okButton()->isEnabled());
    // finish() was called without a list, so no accessory is made.
    EXPECT_FALSE(panel.accessoryView());

    QTest::mouseClick(panel.okButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
}

TEST(ImportPanel, ListsTheDiscardedSessionsInAScrollingAccessory)
{
    auto report = running();
    ImportPanel panel(report);
    panel.show();
    QString list;
    for (int i = 0; i < 40; ++i)
        list += QStringLiteral("Imported session “%1” was discarded\n\n").arg(i);
    report->finish(ImportReport::Style::Warning, QStringLiteral("Import only partially complete."),
        QStringLiteral("1 task(s) processed.\n\nSome imported activities were discarded."), list);

    EXPECT_TRUE(panel.iconLabel()->property("warning").toBool());
    ScrollingTextView* accessory = panel.accessoryView();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->toPlainText(), list);
    EXPECT_TRUE(accessory->isVisible());
    EXPECT_GE(accessory->width(), 360);
    EXPECT_TRUE(panel.okButton()->isEnabled());
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

TEST(ImportPanel, AFailureIsShownAndClosable)
{
    auto report = running();
    ImportPanel panel(report);
    panel.show();
    const QString message = QStringLiteral("The file “x.xml” is not valid XML document.");
    // The same text is given as headline and as detail, and both labels show it; the panel does
    // not drop the repetition.
    report->finish(ImportReport::Style::Warning, message, message);
    EXPECT_EQ(panel.messageLabel()->text(), message);
    EXPECT_EQ(panel.informativeLabel()->text(), message);
    EXPECT_TRUE(panel.okButton()->isEnabled());
    panel.close();
    EXPECT_FALSE(panel.isVisible());
}

TEST(ImportPanel, PresentedAsASheetOrAsAWindowOfItsOwn)
{
    QWidget mainWindow;
    mainWindow.show();
    // A panel can delete itself, so it is held in a QPointer, which turns null when that happens.
    QPointer<ImportPanel> sheet = ImportPanel::present(running(), &mainWindow);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), &mainWindow);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());

    QObject notAWidget;
    QPointer<ImportPanel> alone = ImportPanel::present(running(), &notAWidget);
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->parentWidget());
    EXPECT_EQ(alone->windowModality(), Qt::NonModal);

    // Each deletes itself once the user closes it.
    alone->report()->finish(
        ImportReport::Style::Informational, QStringLiteral("Import complete."), {});
    alone->close();
    // Deferred deletion waits for an event loop, and none runs here, so the events are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alone);
    // Its report is still running, so close() would not take this panel away.
    delete sheet;
}
