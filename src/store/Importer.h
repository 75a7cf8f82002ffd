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
// one save at the end, followed at once by the save of the store (one transaction), so after
// any failure or a cancel nothing of the file is in the view context or in the file.
//
// The file is read in slices on the main loop, so that the windows repaint and the user can
// cancel between two of them; the store is only ever touched on the main thread.
//
// Beyond the format's own rules the importer is strict with what it is given: a value whose
// name is no attribute of its entity, or whose text does not fit the attribute's type, is
// skipped and reported; "nil" for an attribute that must have a value keeps the value it has;
// a run outside any task, or without a start or an end, or ending before it starts, is
// skipped and reported; a run marked running is stored as finished at its end date.
class Importer : public std::enable_shared_from_this<Importer> {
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

    // How much of the file one slice reads.
    static constexpr qint64 sliceBytes = 256 * 1024;

    // Writes the view context to the file once the import is in it (and first, when it has
    // changes from before the import, those). Without one the view context is saved. A failed
    // save is the import's failure: the import is taken out of the view context again.
    void setStoreSave(std::function<StoreResult()> save);

    // Opens the file (a file that cannot be read fails at once) and reads it in slices of
    // sliceBytes posted to the main loop, telling the delegate the progress after each and
    // the outcome once. The importer must be owned by a std::shared_ptr, which the slices hold
    // only weakly: dropping it ends the import like cancel(), without a word to the delegate.
    void start();
    // Reads the whole file now and tells the delegate the outcome before returning.
    void parse();
    // Stops a running import: nothing of the file is kept, the file is closed and the delegate
    // hears importerDidCancel(). Nothing once the import has ended.
    void cancel();
    bool isRunning() const { return m_running; }
    // How much of the file has been read, from 0 to 1.
    double progress() const;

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

    // Resets the outcome and opens the file; false when the import already ended.
    bool begin();
    void scheduleSlice();
    void readSlice();
    void finish(const TasksXMLReader::Result& result);
    void stop();
    StoreResult saveStore();

    QString m_path;
    ObjectContext& m_viewContext;
    ImporterDelegate* m_delegate = nullptr;
    TasksXMLReader::Limits m_limits;
    std::vector<std::shared_ptr<TavrinTask>> m_tasks;
    std::vector<ImportError> m_errors;
    std::size_t m_errorCount = 0;
    std::function<StoreResult()> m_storeSave;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<TasksXMLReader> m_xml;
    bool m_running = false;
};
