// The session settings panel: controls that edit the live settings, the sound preview, the
// defaults, and the write when the panel goes away.
#include "timerui/SessionSettingsViewController.h"

#include "PictureChecks.h"
#include "kit/PopUpButton.h"
#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "timer/TavrinSet.h"

#include "test_SessionSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the pop-up and clicks the item titled `title`, as a user does.
void pick(PopUpButton* popup, const QString& title)
{
    // findText() gives -1 for an unknown title, and the assertion then ends this helper before
    // anything is clicked. The calling test continues after such a failure.
    const int index = popup->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup->showPopup();
    QAbstractItemView* view = popup->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex item = view->model()->index(index, popup->modelColumn(), view->rootIndex());
    // An item outside the visible part of a long list has its rectangle outside the viewport, and
    // the click would miss it. The list is scrolled first and the position is taken afterwards.
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    // Moving there first lets the open list follow the pointer, as it does for a user. Both events
    // go to the viewport, which is where an item view receives its mouse input.
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(popup->currentIndex(), index);
}

// The panel over the real session control on the virtual loop.
class SessionSettingsPanelTest : public SessionTest {
protected:
    ~SessionSettingsPanelTest() override
    {
        // A panel that is destroyed while shown still writes the settings, so it goes first, while
        // the session and the language it worked with are in place.
        panel.reset();
        Localization::setLanguage({});
    }
    // Set the model up before calling this, because the controls take their values when the panel
    // opens. The reference is good until the panel is reset or opened again. The exposure check is
    // an EXPECT, as ASSERT cannot be used in a function that returns a value.
    SessionSettingsViewController& open()
    {
        panel = std::make_unique<SessionSettingsViewController>();
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }
    // The raw stored bytes. They are empty as long as nothing has been written, which tells a live
    // change from a stored one.
    QByteArray storedJSON() const
    {
        return UserDefaults::standard().dataForKey(Settings::Key::tavrinSet);
    }
    Texts durationEvents() const
    {
        Texts out;
        for (const Recorded& r : log->matching("durationChanged"))
            out.push_back(describe(r.event));
        return out;
    }
    // This is the fake player's own list, so it grows with later picks.
    const std::vector<SoundPlayerFake::Request>& played() const { return sound.requests(); }

    std::unique_ptr<SessionSettingsViewController> panel;
};

TEST_F(SessionSettingsPanelTest, ControlsShowTheModel)
{
    set->autostart = true;
    set->pauseOnSleep = false;
    session().volume = 0.25f;
    // Lengths are kept in seconds and shown in minutes: 1500 / 60 gives "25 min". The volume runs
    // from 0 to 1 in the model and from 0 to 100 on the slider, so 0.25 shows as 25.
    session().workDuration = 1500;
    session().breakDuration = 300;
    session().restFrequency = RestFrequency::Four;
    session().endWorkSound = Sound::Boing;
    session().endBreakSound = std::nullopt;
    session().startRestSound = Sound::UhOh;
    auto& p = open();
    EXPECT_TRUE(p.autostartCheckbox()->isChecked());
    EXPECT_FALSE(p.pauseOnSleepCheckbox()->isChecked());
    EXPECT_EQ(p.volumeSlider()->value(), 25);
    EXPECT_EQ(p.workDurationPopup()->currentText(), QStringLiteral("25 min"));
    EXPECT_EQ(p.breakDurationPopup()->currentText(), QStringLiteral("5 min"));
    EXPECT_EQ(p.restFrequencyPopup()->currentText(), QStringLiteral("4"));
    EXPECT_EQ(p.workSoundsPopup()->currentText(), QStringLiteral("Boing"));
    EXPECT_EQ(p.breakSoundsPopup()->currentText(), QStringLiteral("No Sound"));
    EXPECT_EQ(p.restSoundsPopup()->currentText(), rawValue(Sound::UhOh));
    // Filling the controls must not pass for a choice by the user: that would play three sounds
    // and send two length changes just for opening the panel.
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(durationEvents().empty()) << "showing writes nothing";

    panel.reset();
    session().restFrequency = RestFrequency::None;
    EXPECT_EQ(open().restFrequencyPopup()->currentText(), QStringLiteral("No Rest"));
}

TEST_F(SessionSettingsPanelTest, ALengthOffTheListShowsTheFirstItemAndStaysUntilPicked)
{
    // 420 seconds are 7 minutes, a length the menu does not offer. The pop-up then shows its first
    // item while the model keeps 420. A panel that wrote its controls back unasked would silently
    // turn 420 into 60.
    session().workDuration = 420;
    auto& p = open();
    EXPECT_EQ(p.workDurationPopup()->currentText(), QStringLiteral("1 min"));
    EXPECT_EQ(session().workDuration, 420);
    QTest::keyClick(p.autostartCheckbox(), Qt::Key_Space);
    EXPECT_EQ(session().workDuration, 420) << "other controls leave it";

    pick(p.workDurationPopup(), QStringLiteral("25 min"));
    EXPECT_EQ(session().workDuration, 1500);
}

TEST_F(SessionSettingsPanelTest, PickingALengthAppliesItToTheSession)
{
    auto& p = open();
    pick(p.workDurationPopup(), QStringLiteral("25 min"));
    pick(p.breakDurationPopup(), QStringLiteral("10 min"));
    EXPECT_EQ(session().workDuration, 1500);
    EXPECT_EQ(session().breakDuration, 600);
    EXPECT_EQ(
        durationEvents(), (Texts { "durationChanged(1500,work)", "durationChanged(600,break)" }));
    // Picking the item shown already still counts as a choice.
    pick(p.workDurationPopup(), QStringLiteral("25 min"));
    // The length is the same as before, yet a third event has to arrive. Reacting just to a
    // changed index would miss this pick.
    EXPECT_EQ(durationEvents().size(), 3u);
}

TEST_F(SessionSettingsPanelTest, ALengthPickedDuringARunningSessionReachesTheCountdown)
{
    auto task = makeTask(QStringLiteral("Report"));
    manager->startWork(task);
    // A start takes effect after half a second, so the clock passes that point before the five
    // seconds of work are counted.
    loop().advance(0.5);
    run(5);
    ASSERT_EQ(work().state(), State::running);
    auto& p = open();
    pick(p.workDurationPopup(), QStringLiteral("25 min"));
    EXPECT_EQ(work().duration(), 1500);
    EXPECT_EQ(durationEvents(), Texts { "durationChanged(1500,work)" });
    run(1);
    // Five seconds had gone before the pick and one after it, so 1500 - 6 = 1494 should remain.
    // Starting again at the pick would leave 1499.
    EXPECT_NEAR(log->lastRemaining(), 1500 - 6, 0.5) << "the count goes on against the new length";
    // A break length leaves the work session alone.
    pick(p.breakDurationPopup(), QStringLiteral("15 min"));
    EXPECT_EQ(work().duration(), 1500);
}

TEST_F(SessionSettingsPanelTest, PickingARestFrequency)
{
    auto& p = open();
    pick(p.restFrequencyPopup(), QStringLiteral("3"));
    EXPECT_EQ(session().restFrequency, RestFrequency::Three);
    pick(p.restFrequencyPopup(), QStringLiteral("No Rest"));
    EXPECT_EQ(session().restFrequency, RestFrequency::None);
}

TEST_F(SessionSettingsPanelTest, PickingALengthOrARestFrequencyPlaysNothing)
{
    auto& p = open();
    pick(p.workDurationPopup(), QStringLiteral("30 min"));
    pick(p.restFrequencyPopup(), QStringLiteral("2"));
    EXPECT_TRUE(played().empty());
}

TEST_F(SessionSettingsPanelTest, PickingASoundPlaysItOnceAtTheCurrentVolume)
{
    // The volume is set away from the default of 1, so the value in the request has to come from
    // the session.
    session().volume = 0.5f;
    auto& p = open();
    pick(p.breakSoundsPopup(), QStringLiteral("Coin"));
    // Exactly one request: opening the list, moving over it and choosing must not add up to
    // several previews.
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].name, QStringLiteral("Coin"));
    EXPECT_EQ(played()[0].volume, 0.5f);
    EXPECT_EQ(session().endBreakSound, Sound::Coin);

    pick(p.restSoundsPopup(), QStringLiteral("Rooster"));
    EXPECT_EQ(session().startRestSound, Sound::Rooster);
    EXPECT_EQ(played().back().name, QStringLiteral("Rooster"));
}

TEST_F(SessionSettingsPanelTest, NoSoundStoresNoneAndTheVolumeThenPlaysTemple)
{
    session().endWorkSound = Sound::Boing;
    auto& p = open();
    pick(p.workSoundsPopup(), QStringLiteral("No Sound"));
    EXPECT_EQ(session().endWorkSound, std::nullopt);
    EXPECT_TRUE(played().empty());

    p.volumeSlider()->setFocus();
    // One arrow key is one step of the slider, from 100 to 99, which the model holds as 0.99.
    QTest::keyClick(p.volumeSlider(), Qt::Key_Left);
    EXPECT_FLOAT_EQ(session().volume, 0.99f);
    ASSERT_EQ(played().size(), 1u);
    // The slider previews the sound for the end of work. As that is set to none here, Temple
    // stands in so that the user still hears the volume.
    EXPECT_EQ(played()[0].name, QStringLiteral("Temple"));
    // The model must have the new volume before the preview starts, or the sound would play at the
    // old 1.0.
    EXPECT_FLOAT_EQ(played()[0].volume, 0.99f) << "at the new volume";

    QTest::mouseClick(p.okButton(), Qt::LeftButton);
    const QByteArray json = storedJSON();
    ASSERT_FALSE(json.isEmpty());
    // A sound set to none is stored by leaving its key out. The key of the break sound is still
    // there, which shows that the text holds the sounds at all.
    EXPECT_FALSE(json.contains("endWorkSound")) << json.toStdString();
    EXPECT_TRUE(json.contains("endBreakSound"));
}

TEST_F(SessionSettingsPanelTest, VolumeFollowsTheWorkEndSound)
{
    session().endWorkSound = Sound::Drum;
    auto& p = open();
    p.volumeSlider()->setFocus();
    QTest::keyClick(p.volumeSlider(), Qt::Key_PageDown);
    // Page Down moves the slider by ten, from 100 to 90.
    EXPECT_FLOAT_EQ(session().volume, 0.9f);
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].name, QStringLiteral("Drum"));
}

TEST_F(SessionSettingsPanelTest, CheckBoxesWriteTheirBooleans)
{
    auto& p = open();
    QTest::mouseClick(p.autostartCheckbox(), Qt::LeftButton);
    EXPECT_TRUE(set->autostart);
    QTest::mouseClick(p.pauseOnSleepCheckbox(), Qt::LeftButton);
    EXPECT_FALSE(set->pauseOnSleep);
    QTest::mouseClick(p.autostartCheckbox(), Qt::LeftButton);
    EXPECT_FALSE(set->autostart);
}

TEST_F(SessionSettingsPanelTest, AMixedCheckBoxLeavesTheModel)
{
    auto& p = open();
    // A tristate box goes from unchecked to mixed and then to checked. The mixed state has no
    // boolean to store, so the first click leaves the model at false and the second one sets it to
    // true.
    p.autostartCheckbox()->setTristate(true);
    QTest::mouseClick(p.autostartCheckbox(), Qt::LeftButton);
    ASSERT_EQ(p.autostartCheckbox()->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(set->autostart);
    QTest::mouseClick(p.autostartCheckbox(), Qt::LeftButton);
    EXPECT_TRUE(set->autostart);
}

TEST_F(SessionSettingsPanelTest, ResetToDefaultThenCloseStoresTheDefaultsAndKeepsTheCounters)
{
    // These values differ from the defaults, so a setting that the reset skipped would be noticed.
    // Count, shown options, time worked and mode are changed as well, because the reset has to
    // leave them alone.
    set->autostart = true;
    set->pauseOnSleep = false;
    set->sessionsCompleted = 3;
    set->showOptions = false;
    set->totalWorked = 4321;
    session().mode = Mode::Break;
    session().volume = 0.2f;
    session().workDuration = 60;
    session().breakDuration = 120;
    session().restFrequency = RestFrequency::Two;
    session().endWorkSound = std::nullopt;
    session().endBreakSound = Sound::Honk;
    session().startRestSound = std::nullopt;
    auto& p = open();
    QTest::mouseClick(p.resetButton(), Qt::LeftButton);
    EXPECT_TRUE(played().empty()) << "the defaults play nothing";
    EXPECT_EQ(
        durationEvents(), (Texts { "durationChanged(3000,work)", "durationChanged(600,break)" }));
    EXPECT_EQ(p.workDurationPopup()->currentText(), QStringLiteral("50 min"));
    EXPECT_EQ(p.restFrequencyPopup()->currentText(), QStringLiteral("6"));
    EXPECT_EQ(p.restSoundsPopup()->currentText(), QStringLiteral("Clapping"));
    EXPECT_EQ(p.volumeSlider()->value(), 100);
    // The reset changes the live settings at once, as the events and controls above show, but the
    // store stays empty until the panel closes.
    EXPECT_TRUE(storedJSON().isEmpty()) << "written only when the panel goes";

    QTest::mouseClick(p.okButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    // Reads the settings back from the store, not from the live set, so the checks below cover the
    // write as well.
    const auto stored = Settings::tavrinSet();
    EXPECT_FALSE(stored->autostart);
    EXPECT_TRUE(stored->pauseOnSleep);
    EXPECT_EQ(stored->session->volume, 1.0f);
    EXPECT_EQ(stored->session->workDuration, 3000);
    EXPECT_EQ(stored->session->breakDuration, 600);
    EXPECT_EQ(stored->session->restFrequency, RestFrequency::Six);
    EXPECT_EQ(stored->session->endWorkSound, Sound::Temple);
    EXPECT_EQ(stored->session->endBreakSound, Sound::Coin);
    EXPECT_EQ(stored->session->startRestSound, Sound::Clapping);
    EXPECT_EQ(stored->sessionsCompleted, 3);
    EXPECT_EQ(stored->session->mode, Mode::Break);
    EXPECT_FALSE(stored->showOptions);
    EXPECT_EQ(stored->totalWorked, 4321);
}

TEST_F(SessionSettingsPanelTest, GoingAwayReleasesTheBinders)
{
    auto& p = open();
    EXPECT_NE(p.autostartBinder(), nullptr);
    QTest::mouseClick(p.okButton(), Qt::LeftButton);
    EXPECT_TRUE(p.bindersReleased());
    EXPECT_EQ(p.autostartBinder(), nullptr);
    EXPECT_EQ(p.restSoundBinder(), nullptr);
    // A control of a panel that went away changes nothing.
    p.autostartAction(p.autostartCheckbox());
    p.workDurationPopupAction(p.workDurationPopup());
    EXPECT_FALSE(set->autostart);
    EXPECT_TRUE(durationEvents().empty());
}

TEST_F(SessionSettingsPanelTest, APanelDestroyedWhileShownStillStoresTheSettings)
{
    auto& p = open();
    QTest::mouseClick(p.autostartCheckbox(), Qt::LeftButton);
    // No button is pressed: destroying the shown panel has to do the write by itself.
    panel.reset();
    EXPECT_TRUE(Settings::tavrinSet()->autostart);
}

TEST_F(SessionSettingsPanelTest, TitleAndWindow)
{
    auto& p = open();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Session Settings"));
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const QSize size = p.size();
    p.resize(size + QSize(200, 200));
    EXPECT_EQ(p.size(), size) << "not resizable";
    // The first panel goes before the language changes, and the title is then read from a new
    // panel built in Italian.
    panel.reset();
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(open().windowTitle(), QStringLiteral("Impostazioni delle sessioni"));
}

TEST_F(SessionSettingsPanelTest, InvalidMenusStopTheProgram)
{
    auto& p = open();
    // The added item carries a title but no rest frequency. It is selected and its action called
    // directly, so the action meets an entry it cannot translate.
    p.restFrequencyPopup()->addItem(QStringLiteral("broken"));
    p.restFrequencyPopup()->setCurrentIndex(p.restFrequencyPopup()->count() - 1);
    EXPECT_DEATH(
        p.restFrequencyPopupAction(p.restFrequencyPopup()), "invaild rest frequency object");
    // An index of -1 means that no item is selected. The message names the index, and the pattern
    // expects it.
    p.workDurationPopup()->setCurrentIndex(-1);
    EXPECT_DEATH(
        p.workDurationPopupAction(p.workDurationPopup()), "invalid session length item -1");
}

} // namespace

TEST_F(SessionSettingsPanelTest, Screenshot)
{
    auto& p = open();
    const QImage picture = p.grab().toImage();
    // Saved before the labels are checked, so a failed check still leaves a picture to look at.
    ASSERT_TRUE(picture.save(artefactPath(QStringLiteral("session_settings.png"))));
    // Every text of the panel is drawn where its label sits.
    EXPECT_EQ(blankLabels(p, picture), QStringList());
}
