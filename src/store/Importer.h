#pragma once

#include "platform/StoreResult.h"
#include "platform/Time.h"
#include "store/ImportError.h"
#include "store/TasksXMLReader.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImporterDelegate;
class ObjectContext;
class TavrinRun;
class TavrinTask;

// Reads a tasks XML file into the store: a task whose name is already present becomes that
// task, every other task is added, and each run joins its task unless it overlaps a run that
// is already stored (closed intervals: touching runs overlap), in which case it is discarded
// and reported. The objects are built in a child context of the view context and reach it in
// one save at the end, so after any failure nothing of the file is in the view context.
//
// Beyond the format's own rules the importer is strict with what it is given: a value whose
// name is no attribute of its entity, or whose text does not fit the attribute's type, is
// skipped and reported; "nil" for an attribute that must have a value keeps the value it has;
// a run outside any task, or without a start or an end, or ending before it starts, is
// skipped and reported; a run marked running is stored as finished at its end date.
class Importer {
public:
    enum class Element { Tasks, Task, Sessions, Run, Value };
    // Case-insensitive: "Tasks" is Tasks; any other name is none.
    static std::optional<Element> element(QStringView name);

    using DummyRun = ImportDummyRun;
    using ImportError = ::ImportError;

    // Imports into a child of `viewContext`, which must outlive the importer.
    Importer(QString path, ObjectContext& viewContext);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    const QString& path() const { return m_path; }
    ObjectContext& viewContext() const { return m_viewContext; }
    // Not owned; must outlive parse().
    void setDelegate(ImporterDelegate* delegate) { m_delegate = delegate; }
    ImporterDelegate* delegate() const { return m_delegate; }
    void setLimits(TasksXMLReader::Limits limits) { m_limits = limits; }
    // For tests: replaces the final save of the import context into the view context for
    // every importer until it is reset with an empty function.
    static void setSaveForTesting(std::function<StoreResult(ObjectContext&)> save);

    // Reads the whole file and tells the delegate the outcome before returning.
    void parse();

    // The task of every finished "task" element, in document order (a task into which two
    // elements merged is listed twice). In the view context once the import finished.
    const std::vector<std::shared_ptr<TavrinTask>>& tasks() const { return m_tasks; }
    // One entry per discarded or skipped run and per skipped value, in document order, for the
    // first ImportError::reportLimit of them; errorCount() counts them all.
    const std::vector<ImportError>& errors() const { return m_errors; }
    std::size_t errorCount() const { return m_errorCount; }

private:
    class Reader;
    friend class Reader;

    // Counts an error and keeps it while the report has room for it.
    void addError(ImportError error);
    void addError(const std::function<ImportError()>& make);

    QString m_path;
    ObjectContext& m_viewContext;
    ImporterDelegate* m_delegate = nullptr;
    TasksXMLReader::Limits m_limits;
    std::vector<std::shared_ptr<TavrinTask>> m_tasks;
    std::vector<ImportError> m_errors;
    std::size_t m_errorCount = 0;
};
