// The main window's toolbar on a real X server, clicked with the real mouse (and the window's
// icon, as the window manager reads it): its "+" adds a task to the store, its Session Settings
// button opens the settings window, and Escape closes that window with the settings written. The
// toolbar is kept as artefacts/toolbar.png.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

bool isBase(QRgb c)
{
    return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}

// The centre of the dark drawing (an icon) inside `area`, if any.
std::optional<QPoint> inkCentre(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 90)
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return std::nullopt;
    return box.center();
}

struct ToolbarPlace {
    QRect band; // the toolbar's height, over the whole window
    int listLeft = 0; // where the list's pane begins
};

// The window sits at the top left: the list's pane is the white area right of the sidebar,
// and the toolbar the band right above that pane.
std::optional<ToolbarPlace> findToolbar(const QImage& image)
{
    const int y = 400;
    int x = 100;
    while (x < image.width() && !isBase(image.pixel(x, y)))
        ++x;
    if (x >= image.width())
        return std::nullopt;
    int top = y;
    while (top > 25 && isBase(image.pixel(x + 10, top - 1)))
        --top;
    if (top <= 30)
        return std::nullopt;
    return ToolbarPlace { QRect(0, top - 40, x + 200, 38), x };
}

class Toolbar : public ProgramOnScreen { };

} // namespace

TEST_F(Toolbar, ThePlusAddsATaskAndTheSettingsButtonOpensTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(startProgram({}, 600));
    input->focus(mainWindow);
    // The window wears the program's icon, for title bars and task switchers.
    // (xprop comes with xwininfo, in x11-utils.)
    const QString icon = runOnDisplay(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QStringLiteral("0x") + QString::number(mainWindow, 16),
            QStringLiteral("_NET_WM_ICON") },
        display);
    EXPECT_TRUE(icon.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) =")))
        << qPrintable(icon.left(200));
    const QImage first = screenshot(display, dump());
    const std::optional<ToolbarPlace> toolbar = findToolbar(first);
    ASSERT_TRUE(toolbar) << "no list pane on screen";
    EXPECT_TRUE(first.copy(0, 0, first.width(), toolbar->band.bottom() + 8)
                    .save(artefactsFolder() + QStringLiteral("/toolbar.png")));

    // "+": the first drawing right of the divider.
    const std::optional<QPoint> plus = inkCentre(
        first, QRect(toolbar->listLeft + 2, toolbar->band.top(), 30, toolbar->band.height()));
    ASSERT_TRUE(plus) << "no + in the toolbar";
    ASSERT_TRUE(storedTaskNames(store()).isEmpty());
    input->click(plus->x(), plus->y());
    EXPECT_TRUE(waitUntil([&] { return storedTaskNames(store()).size() == 1; }, 10000))
        << "the + added no task";

    // The settings button: the first drawing of the toolbar.
    const std::optional<QPoint> sliders
        = inkCentre(first, QRect(2, toolbar->band.top(), 34, toolbar->band.height()));
    ASSERT_TRUE(sliders) << "no settings button in the toolbar";
    QThread::msleep(700);
    ASSERT_FALSE(UserDefaults(home.settingsFile()).contains(QStringLiteral("tavrinSet")));
    input->click(sliders->x(), sliders->y());
    QImage screen;
    ShownWindow settings;
    ASSERT_TRUE(waitUntil(
        [&] { return panelShown(display, mainWindow, dump(), &screen, &settings); }, 10000))
        << "the settings window did not open";
    EXPECT_TRUE(screen.save(artefactsFolder() + QStringLiteral("/toolbar-settings-window.png")));
    input->focus(settings.id);
    QThread::msleep(200);
    input->key(XInput::escape);
    EXPECT_TRUE(waitUntil([&] { return !windowShown(display, settings.id); }))
        << "Escape left the settings window";
    // Written as the window went, before the program ends.
    EXPECT_TRUE(waitUntil(
        [&] { return UserDefaults(home.settingsFile()).contains(QStringLiteral("tavrinSet")); }));
    EXPECT_EQ(terminateProgram(velmora), 0);
}
