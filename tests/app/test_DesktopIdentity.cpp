// What the desktop knows the program by: its windows wear its own icon, its desktop entry and
// its AppStream metainfo pass Debian's validators, and an install with --strip puts the three
// where desktops look for them beside a program without debugging symbols.
#include "test_ApplicationLaunchSupport.h"

#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "kit/ImageAssets.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Turns a path relative to the source tree into a full one. The test runner has to set
// VELMORA_SOURCE_DIR; without it the path would start at the root folder.
QString sourceFile(const QString& path)
{
    return qEnvironmentVariable("VELMORA_SOURCE_DIR") + QLatin1Char('/') + path;
}

// An exit code of -1 stands for a program that did not start, ran too long or crashed, so a
// comparison with 0 fails for each of these.
struct Ran {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and blocks meanwhile, for two minutes at most. Error output is merged
// into the normal output, so a failed check can print the tool's own complaint.
Ran run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    // After a crash QProcess has no meaningful exit code, so -1 takes its place; the output is
    // kept.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAll()) };
}

const QString desktopEntry = QStringLiteral("resources/desktop/velmora.desktop");
const QString metainfo = QStringLiteral("resources/desktop/org.velmora.Velmora.metainfo.xml");

// Adds nothing to AppTest but a suite name of its own.
class DesktopIdentityTest : public AppTest { };

TEST_F(DesktopIdentityTest, EveryWindowWearsTheProgramsIcon)
{
    const QIcon own = ImageAssets::applicationIcon();
    // The reference picture: each window's icon is drawn at the same size and compared with it.
    const QImage drawn = own.pixmap(64, 64).toImage();
    ASSERT_FALSE(drawn.isNull()) << "the icon does not draw (no SVG support?)";
    // The dial's dark rim at the left edge of its middle row, its light face further in.
    EXPECT_LT(qGray(drawn.pixel(3, 32)), 110);
    // Grey values run from 0 to 255, so with one point below 110 and the other above 200 a picture
    // of a single colour cannot pass.
    EXPECT_GT(qGray(drawn.pixel(20, 40)), 200);

    launch();
    for (const QIcon& icon :
        { QApplication::windowIcon(), app->windowController()->window()->windowIcon() }) {
        ASSERT_FALSE(icon.isNull());
        // QIcon has no comparison of its own, so the drawn pixels are compared.
        EXPECT_EQ(icon.pixmap(64, 64).toImage(), drawn);
    }
    // This window is asked for only after the launch, and must wear the icon as well.
    app->showSessionSettings();
    ASSERT_NE(app->sessionSettingsWindow(), nullptr);
    EXPECT_EQ(app->sessionSettingsWindow()->windowIcon().pixmap(64, 64).toImage(), drawn);
}

TEST(DesktopFiles, TheDesktopEntryPassesDesktopFileValidate)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        GTEST_SKIP() << "needs desktop-file-validate (desktop-file-utils)";
    const Ran checked = run(tool, { sourceFile(desktopEntry) });
    EXPECT_EQ(checked.exitCode, 0) << qPrintable(checked.output);
    // The output must be empty too, so a remark printed beside an exit code of 0 still fails the
    // test.
    EXPECT_TRUE(checked.output.trimmed().isEmpty()) << qPrintable(checked.output);
}

TEST(DesktopFiles, TheMetainfoPassesAppstreamcliAndNamesTheDesktopEntry)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (tool.isEmpty())
        GTEST_SKIP() << "needs appstreamcli (appstream)";
    const Ran checked = run(
        tool, { QStringLiteral("validate"), QStringLiteral("--no-net"), sourceFile(metainfo) });
    EXPECT_EQ(checked.exitCode, 0) << qPrintable(checked.output);
    // The validator cannot know which names are right for this program, so the text is searched
    // for them: the desktop entry's file name and the binary that the install test expects in bin.
    QFile file(sourceFile(metainfo));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(
        QStringLiteral("<launchable type=\"desktop-id\">velmora.desktop</launchable>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<binary>velmora</binary>")));
    // The licence of the LICENSE file.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
}

TEST(DesktopFiles, AStrippedInstallPutsTheEntryTheIconAndTheMetainfoWhereDesktopsLook)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (cmake.isEmpty() || readelf.isEmpty())
        GTEST_SKIP() << "needs cmake and readelf";
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // Installs from the finished build tree named by VELMORA_BINARY_DIR. The prefix given here
    // overrides the configured one, so the files land in the temporary folder.
    const Ran installed = run(cmake,
        { QStringLiteral("--install"), qEnvironmentVariable("VELMORA_BINARY_DIR"),
            QStringLiteral("--prefix"), prefix.path(), QStringLiteral("--strip") });
    ASSERT_EQ(installed.exitCode, 0) << qPrintable(installed.output);
    for (const char* path : { "bin/velmora", "share/applications/velmora.desktop",
             "share/icons/hicolor/scalable/apps/velmora.svg",
             "share/metainfo/org.velmora.Velmora.metainfo.xml" })
        EXPECT_TRUE(QFileInfo::exists(prefix.path() + QLatin1Char('/') + QLatin1String(path)))
            << path;
    const Ran sections
        = run(readelf, { QStringLiteral("-S"), prefix.path() + QStringLiteral("/bin/velmora") });
    // Needed before the two checks below: they look for something absent, and empty output from a
    // failed readelf would satisfy them.
    ASSERT_EQ(sections.exitCode, 0) << qPrintable(sections.output);
    EXPECT_FALSE(sections.output.contains(QStringLiteral(".debug_info")));
    EXPECT_FALSE(sections.output.contains(QStringLiteral(".symtab")));
}

} // namespace
