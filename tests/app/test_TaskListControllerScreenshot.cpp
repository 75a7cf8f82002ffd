// The main window's task list photographed on a real X server (Xvfb): a few tasks in both
// looks, the active one highlighted, a completed one with its badge. The test runs itself again
// under xvfb-run; that run photographs the screen into artefacts/task-list.png in the build
// folder for a person to look at.
#include "PictureChecks.h"
#include "TaskListTestSupport.h"
#include "XvfbRerun.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* childVariable = "VELMORA_PHOTOGRAPH_TASK_LIST";

QString artefactPath()
{
    return ::artefactPath(QStringLiteral("task-list.png"));
}

class TaskListScreenshot : public TaskListTest { };

TEST_F(TaskListScreenshot, AFewTasksInBothLooks)
{
    switch (runUnderXvfb(childVariable, QStringLiteral("560x620x24"),
        QStringLiteral("TaskListScreenshot.*"), artefactPath())) {
    case XvfbPart::Missing:
        GTEST_SKIP() << "needs xvfb-run";
    case XvfbPart::Done:
        return;
    case XvfbPart::Child:
        break;
    }

    auto writing = makeTask(QStringLiteral("Writing the report"), 5);
    writing->setTaskDescription(QStringLiteral("Documentation"));
    makeRun(writing, now() - 3 * 3600, now() - 3600 - 1200);
    auto meetings = makeTask(QStringLiteral("Client meetings"), 4);
    meetings->setTaskDescription(QStringLiteral("Meeting"));
    makeRun(meetings, now() - 8 * 3600, now() - 7 * 3600 - 900);
    auto review = makeTask(QStringLiteral("Code review"), 3);
    review->setSidebarViewStyle(rawValue(SidebarStyle::Compact));
    makeRun(review, now() - 9 * 3600, now() - 8 * 3600 - 600);
    auto fresh = makeTask(QStringLiteral("Plan the next release"), 2);
    fresh->setTaskDescription(QStringLiteral("Planning"));
    auto done = makeTask(QStringLiteral("Fix the login page"), 1);
    done->setComplete(true);
    done->setTaskDescription(QStringLiteral("Support"));
    makeRun(done, now() - 30 * 3600, now() - 28 * 3600);
    auto email = makeTask(QStringLiteral("Email"), 0);
    email->setSidebarViewStyle(rawValue(SidebarStyle::Compact));
    manager->activate(writing);

    open(QSize(560, 620));
    window->move(0, 0);
    window->setWindowTitle(QStringLiteral("Velmora"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    const QPixmap shot = window->screen()->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(artefactPath()).path()));
    ASSERT_TRUE(shot.save(artefactPath())) << artefactPath().toStdString();
    // What the picture shows: the active task's name in the header, a task's name in its row.
    const QImage picture = shot.toImage();
    EXPECT_GT(inkShare(picture, screenRect(*controller->taskNameLabel())), 0.0);
    TaskTableCellView* row = controller->tasksTableView()->viewAtRow(0, false);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(inkShare(picture, screenRect(*row->textField())), 0.0);
}

} // namespace
