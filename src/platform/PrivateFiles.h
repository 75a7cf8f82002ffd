#pragma once

#include <QString>
#include <QStringList>

// The program's folders and files are the user's alone, whatever the umask: its folders are
// made with mode 0700 and its files with 0600, and those made before (by an older version, or
// under another umask) lose every permission of the group and of others.
//
// Symbolic links are never followed to change what they point at, and a file's own permissions
// are only ever taken away: a store the user made read-only stays read-only.
namespace PrivateFiles {

// Makes `folder` (its missing parents as the system makes them) and leaves it with mode 0700;
// an existing one is tightened. False when it cannot be made.
bool makeFolder(const QString& folder);

// Takes the group's and others' permissions off the file or folder at `path` (and the
// execute bits off a file). Nothing for a symbolic link or a missing path; false when the mode
// could not be changed.
bool tighten(const QString& path);

// tighten() for `folder` and for each regular file in it whose name matches one of `patterns`
// (wildcards as QDir takes them; empty: every file, hidden ones too).
void tightenFolder(const QString& folder, const QStringList& patterns = {});

} // namespace PrivateFiles
