// A window's frame kept in the settings under a name: written when the window shows, moves or
// is resized, read back for the next window of that name, and left unused when it cannot be
// read or no screen shows it.
#include "kit/WindowFrameAutosave.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture for each test, so each one starts with a settings file in its
// own temporary folder.
class WindowFrameAutosaveTest : public ::testing::Test {
protected:
    // Must stay above defaults, which takes its path from it and has to be destroyed before the
    // folder is removed.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("settings.json")) };
    const QString name = QStringLiteral("x-velmora://store/TavrinTask/p7");
};

TEST_F(WindowFrameAutosaveTest, SavedTextsReadBackAsFramesOrNotAtAll)
{
    struct Case {
        const char* text;
        std::optional<QRect> frame;
    };
    // The text is x, y, width and height as exactly four integers. A negative position is valid,
    // as on a screen left of the main one, but a width of 0 is not.
    const Case cases[] = {
        { "10 20 300 200", QRect(10, 20, 300, 200) },
        { "-40 0 640 480", QRect(-40, 0, 640, 480) },
        { "10 20 300", std::nullopt },
        { "10 20 300 200 5", std::nullopt },
        { "10 20 0 200", std::nullopt },
        { "a b c d", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& k : cases) {
        defaults.setString(name, QString::fromLatin1(k.text));
        EXPECT_EQ(WindowFrameAutosave::savedFrame(name, defaults), k.frame) << k.text;
    }
    defaults.remove(name);
    EXPECT_EQ(WindowFrameAutosave::savedFrame(name, defaults), std::nullopt);
    EXPECT_EQ(WindowFrameAutosave::savedFrame(QString(), defaults), std::nullopt);
}

TEST_F(WindowFrameAutosaveTest, AShownWindowsFrameComesBackForTheNextWindowOfItsName)
{
    QWidget window;
    auto* frame = new WindowFrameAutosave(&window, name, &defaults);
    EXPECT_FALSE(frame->restore()) << "nothing saved yet";
    window.setGeometry(60, 70, 320, 240);
    EXPECT_FALSE(defaults.contains(name)) << "not while hidden";
    window.show();
    // Lets pending show, move and resize events arrive, since saving depends on them.
    QApplication::processEvents();
    window.setGeometry(80, 90, 400, 300);
    QApplication::processEvents();
    // Compares with the geometry the window really has, because the window system may adjust the
    // one asked for.
    EXPECT_EQ(defaults.stringForKey(name), WindowFrameAutosave::frameText(window.geometry()));
    const QRect kept = window.geometry();
    window.close();

    QWidget next;
    WindowFrameAutosave again(&next, name, &defaults);
    EXPECT_TRUE(again.restore());
    EXPECT_EQ(next.geometry(), kept);
}

TEST_F(WindowFrameAutosaveTest, AFrameNoScreenShowsIsNotUsed)
{
    QRect everything;
    for (const QScreen* screen : QGuiApplication::screens())
        everything |= screen->availableGeometry();
    // Starts 500 pixels past the right and bottom edges of the area that encloses the screens, so
    // it overlaps none of them.
    const QRect away(everything.right() + 500, everything.bottom() + 500, 300, 200);
    defaults.setString(name, WindowFrameAutosave::frameText(away));
    QWidget window;
    window.setGeometry(10, 10, 200, 100);
    WindowFrameAutosave frame(&window, name, &defaults);
    EXPECT_FALSE(frame.restore());
    // A refused frame must leave the window's geometry exactly as it was.
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));
}

} // namespace
