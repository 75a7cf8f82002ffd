#pragma once

#include "platform/Time.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <vector>

class TavrinRun;

// What a report needs of a discarded run once the run itself is gone.
struct ImportDummyRun {
    // Empty when the run has none; cut as ImportError::quoted() cuts.
    QString runDescription;
    // "unknown" when the run has no task; cut as ImportError::quoted() cuts.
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

    // A report lists at most this many messages; the rest are only counted.
    static constexpr std::size_t reportLimit = 1000;
    // The report of an import: the messages of `listed` (at most reportLimit of them), each
    // after a blank line, and when `total` is larger, one last line "… and N more".
    static QString reportText(const std::vector<ImportError>& listed, std::size_t total);

    // A text of the file as a message quotes it: at most quotedLength characters, cut with
    // "…", so that no file can make a message, and the report that shows it, unboundedly long.
    static constexpr qsizetype quotedLength = 200;
    static QString quoted(QStringView text);
};
