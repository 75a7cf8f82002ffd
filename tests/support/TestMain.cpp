// Shared main of every test executable: private XDG folders, an offscreen QApplication, and
// GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QString());
    return RUN_ALL_TESTS();
}
