#pragma once

// A raw reader of a store file, through a connection of its own, so that a test sees what
// reached the disk and not what a context holds.

#include <QString>
#include <QStringList>

#include <vector>

// One run as the file holds it.
struct StoredRun {
    qint64 id = 0;
    double startDate = 0;
    double endDate = 0;
    bool isRunning = false;
    QString kind;
    QString runDescription;
};

// The runs of a store file in the order they were made; a file that cannot be opened is a
// test failure.
std::vector<StoredRun> storedRuns(const QString& path);

// The runs of a store file by their start, as a day's dial shows them; a file that cannot be
// opened is a test failure.
std::vector<StoredRun> storedRunsByStart(const QString& path);

// The names of the tasks a store file holds, in the order they were made.
QStringList storedTaskNames(const QString& path);

// The number that the query `sql` counts in a store file; -1 while the file cannot be read (a
// program under test may not have written it yet), which is no test failure.
int storedCount(const QString& path, const char* sql);

// The number of tasks a store file holds; -1 while it cannot be read.
int storedTaskCount(const QString& path);
