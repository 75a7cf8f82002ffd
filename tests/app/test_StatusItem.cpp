/*
 * Checks the tray item from the inside out: first the pure mapping from engine state, mode and
 * remaining seconds to an image name and a title, then the model that holds them, then the system
 * tray icon that presents the model. StatusItem compares new values with the old ones and signals
 * differences, which is what spares the icon needless work. StatusItemTray passes updates to its
 * model while an item exists, so create() has to come before update(), and remove() ends it. The
 * tray tests set the language first, because the menu texts are there from construction. The last
 * test paints the states on light and dark grounds into a picture.
 */
#include "Artefacts.h"
#include "app/StatusItem.h"
#include "app/StatusItemTray.h"

#include "kit/ImageAssets.h"
#include "platform/Localization.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using State = TavrinWork::State;
using Content = StatusItem::Content;

// These three are initialised before main runs, so the functions behind them must work without a
// QApplication.
const QString idle = StatusItem::idleImageName();
const QString work = StatusItem::workImageName();
const QString rest = StatusItem::breakImageName();

// One row of the table. The label becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores. An empty remaining means that there is no time to show.
struct ContentCase {
    const char* label;
    State state;
    Mode mode;
    std::optional<double> remaining;
    QString imageName;
    QString title;
};

class StatusItemContent : public ::testing::TestWithParam<ContentCase> { };

TEST_P(StatusItemContent, FollowsTheEngine)
{
    const ContentCase& c = GetParam();
    // The mapping needs no item: the result depends on these three arguments, so a case is a plain
    // row of inputs and outputs.
    const Content content = StatusItem::contentFor(c.state, c.mode, c.remaining);
    EXPECT_EQ(content.imageName, c.imageName);
    EXPECT_EQ(content.title, c.title);
}

constexpr double inf = std::numeric_limits<double>::infinity();

// Seconds are rounded first and split afterwards: 1499.5 becomes 1500 and reads 25:00, while
// 1499.4 becomes 1499 and reads 24:59. The order matters at the hour, where 3599.7 must become
// 3600 and read 1:00:00, not 60:00. From one hour up the minutes are padded, so 3725 reads
// 1:02:05. The sign is put in front of the whole text and dropped at zero: -65 reads -1:05 but
// -0.2 reads 0:00. NaN and infinity give no title. The image follows state and mode alone, and
// paused shows the idle one.
INSTANTIATE_TEST_SUITE_P(Table, StatusItemContent,
    ::testing::Values(ContentCase { "WorkRunning", State::running, Mode::Work, 1500, work,
                          QStringLiteral("25:00") },
        ContentCase {
            "BreakRunning", State::running, Mode::Break, 300, rest, QStringLiteral("5:00") },
        ContentCase {
            "PausedKeepsTitle", State::paused, Mode::Work, 1500, idle, QStringLiteral("25:00") },
        ContentCase { "PausedBreak", State::paused, Mode::Break, 61, idle, QStringLiteral("1:01") },
        ContentCase { "Stopped", State::idle, Mode::Work, std::nullopt, idle, QString() },
        ContentCase {
            "StoppedAfterBreak", State::idle, Mode::Break, std::nullopt, idle, QString() },
        ContentCase {
            "RunningWithoutTime", State::running, Mode::Work, std::nullopt, work, QString() },
        ContentCase { "Seconds", State::running, Mode::Work, 5, work, QStringLiteral("0:05") },
        ContentCase { "Zero", State::running, Mode::Work, 0, work, QStringLiteral("0:00") },
        ContentCase {
            "OneHour", State::running, Mode::Work, 3600, work, QStringLiteral("1:00:00") },
        ContentCase {
            "HoursPadMinutes", State::running, Mode::Work, 3725, work, QStringLiteral("1:02:05") },
        ContentCase {
            "LongSession", State::running, Mode::Work, 8 * 3600, work, QStringLiteral("8:00:00") },
        ContentCase { "ClockJitterRounds", State::running, Mode::Work, 1499.9996, work,
            QStringLiteral("25:00") },
        ContentCase { "HalfSecondRoundsUp", State::running, Mode::Work, 1499.5, work,
            QStringLiteral("25:00") },
        ContentCase {
            "JustBelowHalf", State::running, Mode::Work, 1499.4, work, QStringLiteral("24:59") },
        ContentCase {
            "TimerJitter", State::running, Mode::Work, 1498.999, work, QStringLiteral("24:59") },
        ContentCase { "HourMinusJitter", State::running, Mode::Work, 3599.7, work,
            QStringLiteral("1:00:00") },
        ContentCase {
            "JustBelowHour", State::running, Mode::Work, 3599, work, QStringLiteral("59:59") },
        ContentCase {
            "NegativeHour", State::running, Mode::Work, -3605, work, QStringLiteral("-1:00:05") },
        ContentCase {
            "CompletingTick", State::running, Mode::Work, -0.2, work, QStringLiteral("0:00") },
        ContentCase { "Overrun", State::running, Mode::Work, -65, work, QStringLiteral("-1:05") },
        ContentCase { "NotANumber", State::running, Mode::Work, std::nan(""), work, QString() },
        ContentCase { "Infinite", State::paused, Mode::Work, inf, idle, QString() }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StatusItem, StartsIdleAndHidden)
{
    StatusItem item;
    EXPECT_EQ(item.imageName(), idle);
    EXPECT_EQ(item.title(), QString());
    EXPECT_FALSE(item.isVisible());
}

TEST(StatusItem, SignalsOnlyRealChanges)
{
    StatusItem item;
    // The spies are attached before the first update so that their counts start from a fresh item.
    QSignalSpy changed(&item, &StatusItem::changed);
    QSignalSpy titles(&item, &StatusItem::titleChanged);
    QSignalSpy images(&item, &StatusItem::imageNameChanged);

    item.update(State::running, Mode::Work, 1500);
    EXPECT_EQ(changed.count(), 1); // image and title together: one change
    EXPECT_EQ(images.count(), 1);
    EXPECT_EQ(titles.count(), 1);

    // Ticks that show the same text change nothing.
    item.update(State::running, Mode::Work, 1500);
    // 1499.9 rounds to 1500 and so gives 25:00 again.
    item.update(State::running, Mode::Work, 1499.9);
    // The setter is held to the same rule as update(): an equal text sends no signal.
    item.setTitle(QStringLiteral("25:00"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(titles.count(), 1);

    item.update(State::running, Mode::Work, 1499);
    EXPECT_EQ(titles.count(), 2);
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("24:59"));
    EXPECT_EQ(images.count(), 1); // the image stayed

    // Pausing changes only the image.
    item.update(State::paused, Mode::Work, 1499);
    EXPECT_EQ(images.count(), 2);
    EXPECT_EQ(titles.count(), 2);
    // One for the first update, one for the step to 24:59 and one for the pause.
    EXPECT_EQ(changed.count(), 3);

    QSignalSpy visible(&item, &StatusItem::visibleChanged);
    // A new item is hidden already, so this is no change. Of the two calls with true below, the
    // first one counts.
    item.setVisible(false);
    EXPECT_EQ(visible.count(), 0);
    item.setVisible(true);
    item.setVisible(true);
    EXPECT_EQ(visible.count(), 1);
}

// The tray's presentation. Under the offscreen platform there is no system tray: the icon
// object exists all the same and the model keeps working.
class StatusItemTrayTest : public ::testing::Test {
protected:
    // Set before the test body builds its tray, because the actions get their texts in the
    // constructor.
    void SetUp() override { Localization::setLanguage(QStringLiteral("en")); }
    void TearDown() override { Localization::setLanguage(QString()); }
};

TEST_F(StatusItemTrayTest, NoItemUntilCreated)
{
    StatusItemTray tray;
    EXPECT_FALSE(tray.exists());
    EXPECT_EQ(tray.trayIcon(), nullptr);
    // Without an item the update is dropped, not kept for later: the model stays at the idle image
    // with no title.
    tray.update(State::running, Mode::Work, 1500);
    EXPECT_EQ(tray.model().imageName(), idle);
    EXPECT_EQ(tray.model().title(), QString());
    EXPECT_FALSE(tray.model().isVisible());
}

TEST_F(StatusItemTrayTest, ShowsTheModel)
{
    StatusItemTray tray;
    tray.create();
    ASSERT_TRUE(tray.exists());
    EXPECT_TRUE(tray.model().isVisible());
    EXPECT_EQ(tray.shownImageName(), idle);
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora"));
    EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());
    // While there is no title, its menu entry is hidden rather than shown as an empty row.
    EXPECT_FALSE(tray.titleAction()->isVisible());

    tray.update(State::running, Mode::Work, 1500);
    EXPECT_EQ(tray.model().imageName(), work);
    EXPECT_EQ(tray.shownImageName(), work);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora – 25:00"));
    EXPECT_TRUE(tray.titleAction()->isVisible());
    // The entry is disabled because it serves as a label for the time, not as a command.
    EXPECT_FALSE(tray.titleAction()->isEnabled());
    EXPECT_EQ(tray.titleAction()->text(), QStringLiteral("25:00"));
    EXPECT_EQ(tray.menu()->actions().first(), tray.titleAction());

    tray.update(State::running, Mode::Break, 299);
    EXPECT_EQ(tray.shownImageName(), rest);
    EXPECT_EQ(tray.titleAction()->text(), QStringLiteral("4:59"));

    // A pause changes the image but keeps the time in tooltip and menu. 299 seconds are 4 minutes
    // and 59 seconds.
    tray.update(State::paused, Mode::Break, 299);
    EXPECT_EQ(tray.shownImageName(), idle);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora – 4:59"));

    // Without a time the tooltip falls back to the bare name, with no dash left behind.
    tray.update(State::idle, Mode::Break, std::nullopt);
    EXPECT_EQ(tray.shownImageName(), idle);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora"));
    EXPECT_FALSE(tray.titleAction()->isVisible());
}

TEST_F(StatusItemTrayTest, SameTextDoesNotTouchTheIcon)
{
    StatusItemTray tray;
    tray.create();
    tray.update(State::running, Mode::Work, 1500);
    // Both values are taken after the first update, so the work done for creation and for that
    // update does not count.
    const int updates = tray.presentationUpdates();
    // The cache key of a QIcon changes when its contents do, so an equal key later shows that the
    // icon was left as it was.
    const qint64 iconKey = tray.trayIcon()->icon().cacheKey();
    // The steps run from 1500 down to 1499.6, and all of them round to 25:00.
    for (int i = 0; i < 5; ++i)
        tray.update(State::running, Mode::Work, 1500 - i * 0.1);
    EXPECT_EQ(tray.presentationUpdates(), updates);
    EXPECT_EQ(tray.trayIcon()->icon().cacheKey(), iconKey);

    // A new second sets the tooltip only, not the icon.
    tray.update(State::running, Mode::Work, 1499);
    EXPECT_EQ(tray.presentationUpdates(), updates + 1);
    EXPECT_EQ(tray.trayIcon()->icon().cacheKey(), iconKey);
}

TEST_F(StatusItemTrayTest, CreatingAgainLeavesOneIcon)
{
    // The count is shared by all trays in the process, so the test compares with the value found
    // here and not with zero.
    const int before = StatusItemTray::liveIconCount();
    {
        StatusItemTray tray;
        tray.create();
        tray.update(State::running, Mode::Work, 1500);
        QSystemTrayIcon* first = tray.trayIcon();
        tray.create(); // launch makes the item twice
        tray.create();
        // One more than before, after three calls of create(): the icons made earlier must be
        // gone, not merely replaced in the tray's pointer.
        EXPECT_EQ(StatusItemTray::liveIconCount(), before + 1);
        EXPECT_NE(tray.trayIcon(), nullptr);
        Q_UNUSED(first);
        // A new item shows the idle image until the next tick.
        EXPECT_EQ(tray.model().imageName(), idle);
        EXPECT_EQ(tray.model().title(), QString());
        EXPECT_EQ(tray.shownImageName(), idle);
        EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora"));
        EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.menu());

        tray.remove();
        EXPECT_EQ(StatusItemTray::liveIconCount(), before);
        EXPECT_FALSE(tray.model().isVisible());
        tray.update(State::running, Mode::Work, 100);
        EXPECT_EQ(tray.model().title(), QString()); // no item, no update

        // An item can be made again after remove(). It is left in place here, so the count after
        // the block shows that the tray's destructor takes it away.
        tray.create();
        EXPECT_EQ(StatusItemTray::liveIconCount(), before + 1);
    }
    EXPECT_EQ(StatusItemTray::liveIconCount(), before);
}

TEST_F(StatusItemTrayTest, MissingImageKeepsThePreviousOne)
{
    StatusItemTray tray;
    tray.create();
    tray.update(State::running, Mode::Work, 10);
    const qint64 iconKey = tray.trayIcon()->icon().cacheKey();
    // The name is set on the model directly, since update() yields just the known images. The
    // model keeps what it was told, while shownImageName() reports what the icon really displays.
    tray.model().setImageName(QStringLiteral("NoSuchImage"));
    EXPECT_EQ(tray.model().imageName(), QStringLiteral("NoSuchImage"));
    EXPECT_EQ(tray.shownImageName(), work);
    EXPECT_EQ(tray.trayIcon()->icon().cacheKey(), iconKey);
}

TEST_F(StatusItemTrayTest, ClicksAndMenu)
{
    StatusItemTray tray;
    tray.create();
    QSignalSpy clicks(&tray, &StatusItemTray::leftClicked);
    QSignalSpy activations(&tray, &StatusItemTray::activated);
    QSignalSpy tasks(&tray, &StatusItemTray::showTasksRequested);
    QSignalSpy quits(&tray, &StatusItemTray::quitRequested);

    // The signals are emitted by hand because the offscreen platform has no tray to click. All
    // three are passed on as activated, but just Trigger counts as a left click.
    emit tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit tray.trayIcon()->activated(QSystemTrayIcon::Context);
    emit tray.trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(activations.count(), 3);

    EXPECT_EQ(tray.showTasksAction()->text(), QStringLiteral("Show Tasks"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("Quit"));
    tray.showTasksAction()->trigger();
    EXPECT_EQ(tasks.count(), 1);
    tray.quitAction()->trigger();
    EXPECT_EQ(quits.count(), 1);

    // Signals of an icon made before reach nobody after the item is made again.
    QSystemTrayIcon* current = tray.trayIcon();
    tray.create();
    EXPECT_NE(tray.trayIcon(), nullptr);
    emit tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
    // Going from 1 to 2 shows that the new icon is connected exactly once. A second connection
    // would give 3.
    EXPECT_EQ(clicks.count(), 2);
    Q_UNUSED(current);
}

TEST_F(StatusItemTrayTest, ItalianMenu)
{
    // This replaces the language from SetUp and has to precede the tray: the texts are checked
    // before create() is called. TearDown resets it as usual.
    Localization::setLanguage(QStringLiteral("it"));
    StatusItemTray tray;
    EXPECT_EQ(tray.showTasksAction()->text(), QStringLiteral("Mostra attività"));
    EXPECT_EQ(tray.quitAction()->text(), QStringLiteral("Esci"));
    tray.create();
    tray.update(State::running, Mode::Work, 1500);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Velmora – 25:00"));
}

// Finds the colour an icon is drawn in: that of the first fully opaque pixel, row by row. Pixels
// on smoothed edges are partly transparent and are passed over. An icon with no opaque pixel gives
// an invalid colour.
QColor iconInk(const QIcon& icon)
{
    const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return image.pixelColor(x, y);
    return {};
}

TEST_F(StatusItemTrayTest, DarkPaletteRetintsTheIcon)
{
    // The palette belongs to the whole application, so it is kept here and put back below.
    const QPalette original = QApplication::palette();
    StatusItemTray tray;
    tray.create();
    tray.update(State::running, Mode::Work, 1500);
    const QColor lightInk = iconInk(tray.trayIcon()->icon());

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    // The colour is read right after the palette is set, with no event processing in between, so
    // the new tint has to be in place by then.
    const QColor darkInk = iconInk(tray.trayIcon()->icon());
    QApplication::setPalette(original);

    EXPECT_EQ(darkInk, QColor(230, 230, 230));
    EXPECT_NE(lightInk, darkInk);
    // With the old palette back, the old colour must come back too: the tint follows the palette
    // both ways.
    EXPECT_EQ(iconInk(tray.trayIcon()->icon()), lightInk);
}

// The tray icons at panel sizes in each state, and the tray's menu, kept for a person to look at.
TEST_F(StatusItemTrayTest, WritesScreenshot)
{
    const QString path = artefactsFolder();

    StatusItemTray tray;
    tray.create();
    tray.update(State::running, Mode::Work, 1500);
    // The menu was never shown, so it is given its proper size before the grab. The update above
    // puts the 25:00 row into the picture.
    tray.menu()->adjustSize();
    const QPixmap menu = tray.menu()->grab();

    struct Step {
        State state;
        Mode mode;
        std::optional<double> remaining;
    };
    // Four steps of 106 pixels starting at 8 end at 432, which fits the sheet's width of 440. A
    // further step would need a wider sheet.
    const Step steps[]
        = { { State::idle, Mode::Work, std::nullopt }, { State::running, Mode::Work, 1500 },
              { State::running, Mode::Break, 300 }, { State::paused, Mode::Work, 754 } };
    const QColor grounds[] = { QColor(236, 236, 236), QColor(38, 38, 42) };
    const QColor inks[] = { QColor(25, 25, 25), QColor(240, 240, 240) };

    // Two rows of 56 take 112 pixels. The menu starts at 116, which leaves 4 pixels free above it
    // and 4 below.
    QImage sheet(440, 120 + menu.height(), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int row = 0; row < 2; ++row) {
        // The icons are tinted from this local palette, so both grounds can be drawn without
        // touching the application's own.
        QPalette palette;
        palette.setColor(QPalette::Window, grounds[row]);
        palette.setColor(QPalette::WindowText, inks[row]);
        painter.fillRect(0, row * 56, sheet.width(), 56, grounds[row]);
        int x = 8;
        for (const Step& step : steps) {
            const Content content = StatusItem::contentFor(step.state, step.mode, step.remaining);
            const QIcon icon = ImageAssets::iconNamed(content.imageName, palette);
            // Both sizes are centred in the 56 pixel row: 20 + 8 and 16 + 12 both give 28.
            painter.drawPixmap(x, row * 56 + 20, icon.pixmap(16, 16));
            painter.drawPixmap(x + 20, row * 56 + 16, icon.pixmap(24, 24));
            painter.setPen(inks[row]);
            painter.drawText(QRect(x + 48, row * 56 + 16, 50, 24), Qt::AlignVCenter, content.title);
            x += 106;
        }
    }
    painter.drawPixmap(8, 116, menu);
    // The painter has to let go of the sheet before it is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(path + QStringLiteral("/tray.png")));
}

} // namespace
