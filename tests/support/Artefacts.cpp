/*
 * Chooses the folder for test artefacts from the environment and creates it on each call, so even
 * asking for a path makes the folder.
 */
#include "Artefacts.h"

#include <QDir>

QString artefactsFolder()
{
    const QString build = qEnvironmentVariable("VELMORA_BINARY_DIR");
    const QString folder = build.isEmpty()
        ? QDir::tempPath() + QStringLiteral("/velmora-test-artefacts")
        : build + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder;
}

QString artefactPath(const QString& name)
{
    return artefactsFolder() + QLatin1Char('/') + name;
}
