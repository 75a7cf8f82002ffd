#include "Artefacts.h"
#include "ScopedVariable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Artefacts, UnderCtestTheyGoToTheBuildFolder)
{
    QTemporaryDir build;
    ScopedVariable binary("VELMORA_BINARY_DIR", build.path().toUtf8().constData());

    EXPECT_EQ(artefactsFolder(), build.path() + QStringLiteral("/artefacts"));
    EXPECT_TRUE(QFileInfo(build.path() + QStringLiteral("/artefacts")).isDir());
    EXPECT_EQ(artefactPath(QStringLiteral("window.png")),
        build.path() + QStringLiteral("/artefacts/window.png"));
}

// A test binary started by hand has no build folder named: its pictures go under the
// temporary folder, never to /artefacts or the current folder.
TEST(Artefacts, StartedByHandTheyGoUnderTheTemporaryFolder)
{
    QTemporaryDir temporary;
    ScopedVariable binary("VELMORA_BINARY_DIR", nullptr);
    ScopedVariable tmp("TMPDIR", temporary.path().toUtf8().constData());

    const QString folder = artefactsFolder();
    EXPECT_TRUE(folder.startsWith(temporary.path() + QLatin1Char('/'))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(artefactPath(QStringLiteral("window.png")).startsWith(folder + QLatin1Char('/')));
}
