// The main window on a real X server (Xvfb): found by its title, photographed (no window
// manager: the screen shows the window alone at the top left), and kept as
// artefacts/main-window.png in the build folder for a person to look at.
#include "Artefacts.h"
#include "VelmoraProcess.h"
#include "XwdImage.h"

#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(Screenshot, TheMainWindowTitledVelmoraShowsItsMenus)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xvfb.isEmpty() || xwd.isEmpty() || xprop.isEmpty())
        GTEST_SKIP() << "needs xvfb-run, xprop and xwd";

    VelmoraHome home;
    const QString dump = home.path(QStringLiteral("main-window.xwd"));
    const QString drawn = home.path(QStringLiteral("drawn"));
    // Waits for a window named "Velmora", photographs the screen until the test has seen it
    // drawn (a loaded machine or an instrumented build draws late), then ends the program by
    // SIGTERM.
    const QString script = QStringLiteral(R"(
"$VELMORA" & pid=$!
found=no
for i in $(seq 1 300); do
  if xprop -name Velmora WM_NAME >/dev/null 2>&1; then found=yes; break; fi
  sleep 0.1
done
sleep 0.5
if [ $found = yes ]; then
  for i in $(seq 1 150); do
    xwd -silent -root -out "$DUMP.part" && mv "$DUMP.part" "$DUMP"
    [ -e "$DRAWN" ] && break
    sleep 0.2
  done
fi
kill -TERM $pid
wait $pid
)");
    QProcess process;
    QProcessEnvironment env = home.environment(QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMORA"), QString::fromUtf8(VELMORA_BINARY));
    env.insert(QStringLiteral("DUMP"), dump);
    env.insert(QStringLiteral("DRAWN"), drawn);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(xvfb,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x700x24"),
            QStringLiteral("sh"), QStringLiteral("-c"), script });
    ASSERT_TRUE(process.waitForStarted(10000));

    // The menu bar's titles are dark text along the top; the empty content is one colour.
    auto menuInk = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < qMin(image.height(), 20); ++y)
            for (int x = 0; x < qMin(image.width(), 160); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    // The window alone sits at the top left, on the black root window.
    auto bodyAt = [](const QImage& image) {
        return image.width() > 10 && image.height() > 100 ? image.pixel(10, 100) : qRgb(0, 0, 0);
    };
    waitUntil(
        [&] {
            QFile shot(dump);
            const QImage image
                = shot.open(QIODevice::ReadOnly) ? readXwd(shot.readAll()) : QImage();
            return !image.isNull() && menuInk(image) > 20 && bodyAt(image) != qRgb(0, 0, 0);
        },
        40000);
    QFile seen(drawn);
    EXPECT_TRUE(seen.open(QIODevice::WriteOnly));
    seen.close();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << "the program's exit status, through the script";

    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no window named Velmora was found";
    const QImage image = readXwd(file.readAll());
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 200);

    EXPECT_TRUE(image.save(artefactPath(QStringLiteral("main-window.png"))));

    EXPECT_GT(menuInk(image), 20);
    EXPECT_NE(bodyAt(image), qRgb(0, 0, 0));
    // The window ends where the root's black begins (its content is the task list now).
    int right = 10;
    while (right < image.width() && image.pixel(right, 100) != qRgb(0, 0, 0))
        ++right;
    int bottom = 100;
    while (bottom < image.height() && image.pixel(10, bottom) != qRgb(0, 0, 0))
        ++bottom;
    EXPECT_GT(right, 200);
    EXPECT_GT(bottom, 300);
}
