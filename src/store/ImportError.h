#pragma once

#include "platform/Time.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TavrinRun;

// What a report needs of a discarded run once the run itself is gone.
struct ImportDummyRun {
    // Empty when the run has none.
    QString runDescription;
    // "unknown" when the run has no task.
    QString taskName;
    Date start = 0;
    Date end = 0;
    ImportDummyRun() = default;
    explicit ImportDummyRun(const TavrinRun& run);
};

// Why an import failed, or what it left out of the store.
struct ImportError {
    enum class Kind {
        // The file cannot be opened, imported nothing, or its elements are not nested
        // as the format requires.
        BadXML,
        // The reader refused the file (malformed, truncated, not UTF-8, external
        // entities, too large or too deep).
        ParseError,
        // An imported run met a stored run and was discarded.
        OverlappingRuns,
        // A value that is not an attribute of its entity or does not fit its type.
        SkippedValue,
        // A run outside any task, or without start or end, or ending before it starts.
        SkippedRun,
        // The store could not take the import (the final save or the fetch of the runs).
        StoreFailed,
    };
    Kind kind = Kind::BadXML;
    // BadXML: the file.
    QString path;
    // ParseError and StoreFailed: what went wrong; SkippedValue: the value's name.
    QString detail;
    // SkippedValue: the type code and the text as given.
    QString typeText;
    QString text;
    // SkippedValue: whether the value belonged to a run (else to a task).
    bool ofRun = false;
    // OverlappingRuns: the discarded run; SkippedRun: the skipped run (taskName empty for
    // a run outside any task); SkippedValue: taskName is the task being read.
    ImportDummyRun imported;
    // OverlappingRuns: the stored run it met (in the view context).
    std::shared_ptr<TavrinRun> existing;

    static ImportError badXML(QString path);
    static ImportError parseError(QString description);
    static ImportError overlappingRuns(
        ImportDummyRun imported, std::shared_ptr<TavrinRun> existing);
    static ImportError storeFailed(QString message);

    QString localizedMessage() const;
    // The messages of `errors` in order. A batch shares its formats and its time-zone
    // lookups, so the report of a hundred thousand discarded runs is made quickly.
    static QStringList localizedMessages(const std::vector<ImportError>& errors);
};
