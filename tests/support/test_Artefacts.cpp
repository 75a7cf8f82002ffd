#include "Artefacts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Sets (or, given a null value, clears) an environment variable while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(Artefacts, UnderCtestTheyGoToTheBuildFolder)
{
    QTemporaryDir build;
    ScopedVariable binary("VELMORA_BINARY_DIR", build.path().toUtf8());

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
    ScopedVariable binary("VELMORA_BINARY_DIR", QByteArray());
    ScopedVariable tmp("TMPDIR", temporary.path().toUtf8());

    const QString folder = artefactsFolder();
    EXPECT_TRUE(folder.startsWith(temporary.path() + QLatin1Char('/'))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(artefactPath(QStringLiteral("window.png")).startsWith(folder + QLatin1Char('/')));
}
