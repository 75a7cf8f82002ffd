/*
 * Starts this test binary again under xvfb-run and turns the outcome into gtest failures. The
 * environment variable tells the two processes apart: the child finds it set and returns at once,
 * so it does not start a further copy. Done means only that the parent has finished, not that the
 * picture was made.
 */
#include "XvfbRerun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

XvfbPart runUnderXvfb(const char* childVariable, const QString& screen, const QString& filter,
    const QString& artefact)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return XvfbPart::Child;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        return XvfbPart::Missing;
    QFile::remove(artefact);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // xvfb-run's -a picks a free display number, so several such tests can run side by side.
    child.start(xvfb,
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter });
    // Also false when the process could not be started, not just after the 120 seconds.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the photographing child did not finish";
        return XvfbPart::Done;
    }
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(artefact)) << artefact.toStdString();
    return XvfbPart::Done;
}
