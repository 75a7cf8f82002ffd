// Quitting while a session editor is open in a log's popover: its edit reaches the store file
// with the final save.
#include "../app/test_ApplicationLaunchSupport.h"

#include "FakeTaskLogView.h"
#include "StoredRuns.h"

#include "app/TaskDescriptionComboBox.h"
#include "editors/TavrinRunEditor.h"
#include "store/Settings.h"
#include "store/TavrinRun.h"

namespace {

// Starts the whole program for each test. The break suggestions setting is stored before launch(),
// so it is already in place when the program comes up.
class RunEditorQuit : public AppTest {
protected:
    void SetUp() override
    {
        Settings::setSuggestBreakActivities(true);
        launch();
    }
};

TEST_F(RunEditorQuit, TheOpenPopoversEditIsSavedBeforeTheProgramEnds)
{
    auto task = makeTask(QStringLiteral("Writing"), 1);
    auto run = TavrinRun::create(context(), Mode::Work);
    run->setStartDate(now() - 3600);
    run->setEndDate(now() - 3000);
    run->setRunDescription(QStringLiteral("General Activity"));
    run->setTask(task);
    // The run is first saved with its old description, so the new text found in the file at the
    // end can only have come from the quit.
    ASSERT_TRUE(app->saveContext().ok);

    FakeTaskLogView log(task);
    TavrinRunEditor editor;
    editor.setPresentingLog(&log);
    editor.setRepresentedObject(run);
    editor.runDescriptionField()->setText(QStringLiteral("Written at quit"));

    // No call here commits the field's text: the quit has to take it over before its final save,
    // and must be finished when requestQuit returns.
    quit.requestQuit(QuitReason::Command);
    ASSERT_TRUE(quit.isFinished());
    const std::vector<StoredRun> stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].runDescription, QStringLiteral("Written at quit"));
    EXPECT_EQ(stored[0].startDate, now() - 3600) << "the untouched times stay";
    EXPECT_EQ(stored[0].endDate, now() - 3000);
}

} // namespace
