// Shared main of every test executable: a private temporary folder, private XDG folders, a
// QCoreApplication (for widget tests an offscreen QApplication with the desktop services
// registered, as the program has them), and GoogleTest.
#ifdef VELMORA_TEST_WIDGETS
#include "desktop/DesktopServices.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

int main(int argc, char** argv)
{
    // The outermost process makes a temporary folder of its own for everything below it: death
    // tests and child processes that end without their destructors would otherwise leave
    // their folders in /tmp. It goes, with all inside, when this process ends.
    std::optional<QTemporaryDir> scratch;
    if (!std::getenv("VELMORA_TEST_TMPDIR")) {
        scratch.emplace(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
        if (scratch->isValid()) {
            const QByteArray path = QFile::encodeName(scratch->path());
            setenv("VELMORA_TEST_TMPDIR", path.constData(), 1);
            setenv("TMPDIR", path.constData(), 1);
        }
    }
    QTemporaryDir home;
    if (!std::getenv("VELMORA_KEEP_XDG")) {
        const QByteArray base = home.path().toUtf8();
        for (const char* sub : { "config", "data", "cache", "state" }) {
            QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(sub));
        }
        setenv("XDG_CONFIG_HOME", QByteArray(base + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", QByteArray(base + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", QByteArray(base + "/cache").constData(), 1);
        setenv("XDG_STATE_HOME", QByteArray(base + "/state").constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Velmora"));
    TestApplication::setOrganizationName(QString());
#ifdef VELMORA_TEST_WIDGETS
    registerDesktopServices();
#endif
    return RUN_ALL_TESTS();
}
