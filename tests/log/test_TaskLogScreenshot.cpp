// What a person sees of an activity log: the header, two days with their day rows and the
// sessions of each (a work session, a break, one crossing midnight), in English and Italian.
// The pictures go to artefacts/ in the build folder: task-log-en.png and task-log-it.png.
#include "Artefacts.h"
#include "LogTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Pixels near `colour` in `area` of `image`.
int near(const QImage& image, const QRect& area, const QColor& colour)
{
    int found = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            found += std::abs(c.red() - colour.red()) < 40
                && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40;
        }
    return found;
}

class TaskLogScreenshot : public LogTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(TaskLogScreenshot, TheLogShowsItsDaysAndSessions)
{
    Localization::setLanguage(QString::fromLatin1(GetParam()));
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    auto morning = work(at(9, 0, -1), at(10, 30, -1));
    morning->setRunDescription(QStringLiteral("Budget figures"));
    pause(at(10, 35, -1), at(10, 50, -1))->setRunDescription(QStringLiteral("Coffee"));
    work(at(22, 15, -1), at(0, 40))->setRunDescription(QStringLiteral("Late review"));
    work(at(8), at(9, 45))->setRunDescription(QStringLiteral("Report draft"));
    openLog(QSize(720, 360));
    log().selectRows({ *log().row(*morning) });
    settle();

    const QImage image = window->grab().toImage();
    const QString name = QStringLiteral("task-log-%1.png").arg(QString::fromLatin1(GetParam()));
    EXPECT_TRUE(image.save(artefactPath(name))) << artefactPath(name).toStdString();

    DeleteTableView& t = table();
    const QPoint origin = t.viewport()->mapTo(window, QPoint(0, 0));
    auto cell = [&](int row, int column) {
        return t.visualRect(t.model()->index(row, column)).translated(origin);
    };
    // Rows: day, work, break, midnight; day, midnight again, work.
    ASSERT_EQ(log().numberOfRows(), 7);
    const QColor workDot = QColor::fromRgbF(0.16f, 0.52f, 0.78f);
    const QColor breakDot = QColor::fromRgbF(0.68f, 0.34f, 0.84f);
    EXPECT_GT(near(image, cell(2, TaskLogTableModel::KindColumn), breakDot), 10)
        << "the break's dot";
    EXPECT_GT(near(image, cell(6, TaskLogTableModel::KindColumn), workDot), 10) << "a work dot";
    EXPECT_EQ(near(image, cell(0, TaskLogTableModel::KindColumn), workDot), 0) << "no dot on a day";
    // The selected session's row is highlighted across the table.
    const QColor highlight = t.palette().color(QPalette::Highlight);
    EXPECT_GT(near(image, cell(1, TaskLogTableModel::DescriptionColumn), highlight), 100);
    EXPECT_EQ(near(image, cell(4, TaskLogTableModel::DescriptionColumn), highlight), 0);
    Localization::setLanguage({});
}

INSTANTIATE_TEST_SUITE_P(Languages, TaskLogScreenshot, ::testing::Values("en", "it"));

} // namespace
