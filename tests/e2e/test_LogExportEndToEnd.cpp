// A task's sessions leave the real program on a real X server (Xvfb): the log opens from the
// task row's button, its share button's menu chooses "Export as CSV…", the save panel proposes
// "Report.csv" in the documents folder and Return writes it; Python's csv module reads five
// fields in every row, descriptions with commas, quotes and line breaks included. The same menu
// then writes the XML file, which holds the task once with its three sessions. The store is
// unchanged. Screens kept as artefacts/e2e-log-share-menu.png and e2e-log-export-panel.png.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage pictogram(const QString& name)
{
    const QImage picture(
        qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/images/") + name);
    return picture.isNull()
        ? picture
        : picture.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

class LogExportEndToEnd : public ProgramOnScreen {
protected:
    LogExportEndToEnd()
        : ProgramOnScreen(QStringLiteral("1100x900x24"))
    {
    }
    // The menu of the log's share button, then the item `downs` keys down, chosen.
    void chooseShareItem(
        unsigned long logWindow, const QPoint& share, int downs, const QString& keep)
    {
        const QImage logBefore = windowPicture(display, logWindow, dump());
        const QRect logFrame = windowFrame(display, logWindow);
        ShownWindow menu;
        QImage menuPicture;
        bool opened = false;
        // A click that came while the program was busy is tried once more.
        for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
            input->click(share.x(), share.y());
            if (const auto found = waitForOtherWindow(&menuPicture, { logWindow }, 7000)) {
                menu = *found;
                opened = true;
            }
        }
        ASSERT_TRUE(opened) << "the share button opened no menu";
        if (!keep.isEmpty() && !logBefore.isNull()) {
            // The log as it was, then the menu over it (a dump of the log leaves the menu's
            // place black).
            QImage screen(logFrame.united(menu.frame).size(), QImage::Format_RGB32);
            screen.fill(Qt::black);
            QPainter painter(&screen);
            const QPoint origin = logFrame.united(menu.frame).topLeft();
            painter.drawImage(logFrame.topLeft() - origin, logBefore);
            painter.drawImage(menu.frame.topLeft() - origin, menuPicture);
            painter.end();
            screen.save(artefactsFolder() + QLatin1Char('/') + keep);
        }
        for (int i = 0; i < downs; ++i) {
            input->key(XInput::down);
            QThread::msleep(150);
        }
        input->key(XInput::returnKey);
    }
};

TEST_F(LogExportEndToEnd, TheShareMenuWritesTheListedSessionsAsCsvAndXml)
{
    QProcessEnvironment extra;
    ASSERT_NO_FATAL_FAILURE(useOwnDocuments(&extra));
    ASSERT_NO_FATAL_FAILURE(writeReportStore(QStringLiteral("Budget, \"final\" figures"),
        QStringLiteral("Coffee\nand a walk"), QStringLiteral("Report draft")));
    ASSERT_NO_FATAL_FAILURE(startProgram(extra));

    // The task row's log button, found by its picture.
    unsigned long logWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openTaskLog(QStringLiteral("Report Sessions"), &logWindow));
    QThread::msleep(800);
    input->focus(logWindow);
    QThread::msleep(300);

    // The share button: the share picture in the log's toolbar, once the toolbar is drawn.
    const QImage shareIcon = pictogram(QStringLiteral("Share.png"));
    ASSERT_FALSE(shareIcon.isNull());
    QImage log;
    QPoint share;
    double score = 0;
    const bool drawn = waitUntil([&] {
        log = windowPicture(display, logWindow, dump());
        if (log.isNull())
            return false;
        share = windowFrame(display, logWindow).topLeft()
            + bestIconMatch(log, QRect(0, 0, log.width(), 80), shareIcon, { .score = &score })
            + QPoint(10, 10);
        return score > 0.3;
    });
    if (!drawn)
        log.save(artefactsFolder() + QStringLiteral("/e2e-log-no-share.png"));
    ASSERT_TRUE(drawn) << "no share button in the log's toolbar (best match " << score << ")";

    // Export as CSV…: the third item; the panel proposes the task's name in the documents.
    chooseShareItem(logWindow, share, 3, QStringLiteral("e2e-log-share-menu.png"));
    QImage panelPicture;
    const auto panel = waitForOtherWindow(&panelPicture, { logWindow });
    ASSERT_TRUE(panel) << "Export as CSV… opened no panel";
    QThread::msleep(600);
    windowPicture(display, panel->id, dump())
        .save(artefactsFolder() + QStringLiteral("/e2e-log-export-panel.png"));
    input->key(XInput::returnKey);
    const QString csvPath = documents() + QStringLiteral("/Report.csv");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(csvPath); }, 10000))
        << "no Report.csv in " << documents().toStdString();
    QThread::msleep(300);
    QFile csvFile(csvPath);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csv = csvFile.readAll();
    EXPECT_TRUE(csv.startsWith("Task Sessions,")) << csv.constData();
    EXPECT_FALSE(csv.contains('\r')) << "line feeds only";
    EXPECT_FALSE(csv.endsWith('\n'));
    EXPECT_TRUE(csv.contains("\"Budget, \"\"final\"\" figures\"")) << csv.constData();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                           "print(len(rows), *[len(r) for r in rows[1:]])\n"
                           "print(*[r[0] for r in rows[2:]])\n"
                           "print(sorted(r[1] for r in rows[2:]))"),
            csvPath });
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
        QStringLiteral("5 5 5 5 5\nwork break work\n"
                       "['Budget, \"final\" figures', 'Coffee\\nand a walk', 'Report draft']\n"));

    // Export as XML…: the second item, written where the panel proposes it.
    input->focus(logWindow);
    QThread::msleep(300);
    chooseShareItem(logWindow, share, 2, {});
    ASSERT_TRUE(waitForOtherWindow(&panelPicture, { logWindow }))
        << "Export as XML… opened no panel";
    QThread::msleep(600);
    input->key(XInput::returnKey);
    QStringList xmlFiles;
    ASSERT_TRUE(waitUntil(
        [&] {
            xmlFiles = QDir(documents()).entryList({ QStringLiteral("Report *.xml") }, QDir::Files);
            return !xmlFiles.isEmpty();
        },
        10000))
        << "no XML file written";
    QThread::msleep(300);
    QFile xmlFile(documents() + QLatin1Char('/') + xmlFiles.first());
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    const QByteArray xml = xmlFile.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks><task>"));
    EXPECT_EQ(xml.count("<task>"), 1);
    EXPECT_EQ(xml.count("<run>"), 3);
    EXPECT_TRUE(xml.contains("Coffee")) << xml.constData();

    endProgram(velmora);
    EXPECT_EQ(storedRuns(store()).size(), 3u) << "exporting changes nothing in the store";
}

} // namespace
