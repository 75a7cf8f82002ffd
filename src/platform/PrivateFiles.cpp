/*
 * Strips permissions from folders and files by masking their present mode, so no bit is ever
 * added. makeFolder() and tightenFolder() both go through tighten().
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace PrivateFiles {

bool makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return tighten(folder);
}

bool tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    // lstat() sees the link itself; chmod() would follow it, so links must leave through the else
    // branch.
    if (::lstat(name.constData(), &status) != 0)
        return false;
    mode_t wanted = status.st_mode & 07777;
    if (S_ISDIR(status.st_mode))
        wanted &= 0700;
    else if (S_ISREG(status.st_mode))
        wanted &= 0600;
    else
        return true;
    // A 0644 file goes on to become 0600; one at 0400 is left untouched.
    if (wanted == (status.st_mode & 07777))
        return true;
    return ::chmod(name.constData(), wanted) == 0;
}

void tightenFolder(const QString& folder, const QStringList& patterns)
{
    tighten(folder);
    const QDir dir(folder);
    const QStringList names
        = dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names)
        tighten(dir.filePath(name));
}

} // namespace PrivateFiles
