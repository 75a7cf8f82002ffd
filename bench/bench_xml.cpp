// The tasks XML file at scale: export, import into an empty store and re-import into the full
// store, on a generated store of 1,000 tasks x 100 runs; the export and the import are held
// against the bare floor, the re-import (every run discarded) against the import.
// Every figure runs in a child process of its own, so that its peak memory is its own.
#include "BenchAppDelegate.h"
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "VirtualLoop.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/SqliteDatabase.h"
#include "store/AppDelegate.h"
#include "store/ImportReport.h"
#include "store/TasksXMLDocument.h"
#include "store/TavrinManager.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The re-import check derives its expected report from these two: 1,000 x 100 = 100,000 runs, of
// which the report lists 1,000 and sums up the other 99,000. A product of 1,000 or less would
// leave no such last entry to expect.
constexpr int taskCount = 1000;
constexpr int runsPerTask = 100;
// Rounds of the export figure; the imports set smaller counts of their own.
constexpr int repeats = 5;

void check(const StoreResult& r)
{
    checkOrExit(r, "bench_xml");
}

// The application services an import needs, over a store in a given folder.
class BenchApp : public BenchAppDelegate {
public:
    // The folder is set before this object becomes the shared delegate, so whoever reaches the
    // store through the shared pointer finds it already pointed at `folder`.
    explicit BenchApp(const QString& folder)
    {
        setStoreDirectory(folder);
        AppDelegate::setShared(this);
    }
    // Clears the shared pointer before the object goes, so that it never dangles between the
    // rounds of importFigure. Managers are declared after their BenchApp and so are destroyed
    // before it.
    ~BenchApp() override { AppDelegate::setShared(nullptr); }
};

// Imports `path` through the manager as the import command does, letting the main loop run
// the import's slices to its end.
void runImport(TavrinManager& manager, const QString& path)
{
    // This call only starts the import; its slices are queued on the main loop and run in the
    // drain below.
    manager.importFile(path);
    // The cast holds only because main() installs a VirtualLoop before any child is forked.
    static_cast<VirtualLoop&>(RunLoop::main()).drain();
    // An import still under way after the drain would never end, as nothing else runs the loop.
    // Exiting with 1 makes inChild stop the whole benchmark.
    if (manager.isImporting()) {
        std::fprintf(stderr, "bench_xml: the import did not end\n");
        std::exit(1);
    }
}

// What the import into an empty store measured, for the re-import's ratios (the figures run in
// processes of their own).
struct ImportFigures {
    // Zero means "no figures": readFigures returns it when it can't read them, and reimportFigure
    // then leaves out its ratios.
    double milliseconds = 0;
    double peakMB = 0;
};

// Writes both numbers as text with one space between, such as "1834.5 212.25", which is the exact
// form readFigures splits. The file is closed, and so flushed, when `file` leaves scope.
void writeFigures(const QString& path, const ImportFigures& figures)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    file.write(QByteArray::number(figures.milliseconds, 'g', 12) + ' '
        + QByteArray::number(figures.peakMB, 'g', 12));
}

// A file that is missing or doesn't hold exactly two parts gives zeros rather than ending the run.
ImportFigures readFigures(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = file.readAll().split(' ');
    if (parts.size() != 2)
        return {};
    return { parts[0].toDouble(), parts[1].toDouble() };
}

// Runs `figure` in a child process and waits for it.
void inChild(const std::function<void()>& figure)
{
    // The child gets a copy of stdout's buffer. Text still waiting in it would be printed twice,
    // once by each process.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The figure works on what the parent had set up before the fork, such as the generated
        // store and the main loop. Its changes in memory are lost when the child ends; only files
        // and printed lines outlast it.
        figure();
        // _exit doesn't flush stdio, so the figure's lines would be lost without this.
        std::fflush(stdout);
        // Leaves without unwinding into main(), whose temporary folders the child would otherwise
        // delete while the parent still needs them.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A figure fails by exiting with a nonzero status; a child killed by a signal is caught by the
    // first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_xml: a figure failed\n");
        std::exit(1);
    }
}

// Asks each task for its sessions and drops the result, so that the runs are in memory before the
// export is timed and both writers are measured on writing, not on reading the store.
std::vector<std::shared_ptr<TavrinTask>> loadedTasks(ObjectContext& context)
{
    auto tasks = TavrinTask::fetchAll(context);
    for (const auto& task : tasks)
        (void)task->sessions();
    return tasks;
}

// ---- the bare floors ---------------------------------------------------------------------

void appendUtf8(QByteArray& out, const std::optional<QString>& text)
{
    // An absent text becomes the word nil, while an empty one adds nothing, so the two stay
    // distinct in the output.
    if (text)
        out.append(text->toUtf8());
    else
        out.append("nil");
}

// Writes the date in UTC to the whole second, dropping the fraction: 1500001800.5 becomes
// "2017-07-14 03:10:00 +0000". That is 25 characters, well within the buffer.
void appendDate(QByteArray& out, const std::optional<Date>& date)
{
    if (!date) {
        out.append("nil");
        return;
    }
    const time_t t = time_t(*date);
    tm parts {};
    gmtime_r(&t, &parts);
    char buffer[40];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
    out.append(buffer, qsizetype(n));
}

// std::to_chars ignores the locale and gives a floating-point value its shortest exact form, so
// 0.5 is written as 0.5. It adds no terminating zero, hence the length taken from r.ptr.
template <typename T> void appendNumber(QByteArray& out, T value)
{
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

// Each literal passed here after the first of a task or run closes the value before it and opens
// the next, so the calls in bareExport depend on their order.
void value(QByteArray& out, const char* head)
{
    out.append(head);
}

// The same bytes as the export, written by a plain loop over the typed accessors.
QByteArray bareExport(const std::vector<std::shared_ptr<TavrinTask>>& tasks)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks>");
    for (const auto& task : tasks) {
        out.append("<task>");
        value(out, "<value name=\"deadline\" type=\"900\">");
        appendDate(out, task->deadline());
        value(out, "</value><value name=\"index\" type=\"100\">");
        appendNumber(out, int(task->index()));
        value(out, "</value><value name=\"name\" type=\"700\">");
        appendUtf8(out, task->name());
        value(out, "</value><value name=\"complete\" type=\"800\">");
        out.append(task->complete() ? '1' : '0');
        value(out, "</value><value name=\"sidebarViewStyle\" type=\"100\">");
        appendNumber(out, int(task->sidebarViewStyle()));
        value(out, "</value><value name=\"target\" type=\"500\">");
        appendNumber(out, task->target());
        value(out, "</value><value name=\"taskDescription\" type=\"700\">");
        appendUtf8(out, task->taskDescription());
        value(out, "</value><sessions>");
        for (const auto& run : task->sessions()) {
            value(out, "<run><value name=\"endDate\" type=\"900\">");
            appendDate(out, run->endDate());
            value(out, "</value><value name=\"kind\" type=\"700\">");
            appendUtf8(out, run->kind());
            value(out, "</value><value name=\"runDescription\" type=\"700\">");
            appendUtf8(out, run->runDescription());
            value(out, "</value><value name=\"startDate\" type=\"900\">");
            appendDate(out, run->startDate());
            value(out, "</value><value name=\"isRunning\" type=\"800\">");
            out.append(run->isRunning() ? '1' : '0');
            value(out, "</value></run>");
        }
        out.append("</sessions></task>");
    }
    out.append("</Tasks>");
    return out;
}

// Rows held in memory before any timing, so the floor doesn't pay for reading the source store.
// The id is kept because the runs refer to it.
struct BareTask {
    qint64 id;
    int index;
    QString name;
    QString description;
};
struct BareRun {
    // importFigure fills this struct by position, so the fields must stay in the order of its
    // SELECT: startDate, endDate, kind, runDescription, task.
    double start, end;
    QString kind, description;
    qint64 task;
};

// A plain QXmlStreamReader pass over the file, touching every name, attribute and text.
qsizetype bareParse(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    QXmlStreamReader reader(&file);
    // The sum gives the reads of names, values and texts a result to feed.
    qsizetype touched = 0;
    // atEnd() is also true after a parse error, so the loop ends on broken XML too, and the check
    // after it tells the two apart.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            touched += reader.name().size();
            for (const auto& a : reader.attributes())
                touched += a.value().size();
            break;
        case QXmlStreamReader::Characters:
            touched += reader.text().size();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        std::exit(1);
    return touched;
}

// The same rows inserted into an empty store with one prepared statement per table.
void bareInsert(
    const QString& folder, const std::vector<BareTask>& tasks, const std::vector<BareRun>& runs)
{
    // Loading the store through the container gives the plain inserts the same tables as the
    // program's own, and its cost counts towards the floor.
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder));
    SqliteDatabase& db = container.store()->database();
    // One transaction around all rows; without it SQLite would commit each insert on its own and
    // the floor would be far too slow to compare with.
    check(db.executeScript(QStringLiteral("BEGIN")));
    // Only the question marks are numbered, so the description is parameter 4 although it is the
    // seventh column. The word index is quoted because it is an SQL keyword.
    auto task = db.prepare(QStringLiteral("INSERT INTO TavrinTask (id, \"index\", name, complete, "
                                          "sidebarViewStyle, target, taskDescription, deadline) "
                                          "VALUES (?, ?, ?, 0, 0, 0, ?, NULL)"));
    for (const BareTask& t : tasks) {
        task->bindInt64(1, t.id);
        task->bindInt64(2, t.index);
        task->bindText(3, t.name);
        task->bindText(4, t.description);
        check(task->run());
    }
    // The tasks are in by now, so each run's task id names an existing row. The run's own id is
    // not listed, as nothing refers to it.
    auto run = db.prepare(QStringLiteral(
        "INSERT INTO TavrinRun (endDate, kind, runDescription, startDate, isRunning, task) "
        "VALUES (?, ?, ?, ?, 0, ?)"));
    for (const BareRun& r : runs) {
        run->bindDouble(1, r.end);
        run->bindText(2, r.kind);
        run->bindText(3, r.description);
        run->bindDouble(4, r.start);
        run->bindInt64(5, r.task);
        check(run->run());
    }
    check(db.executeScript(QStringLiteral("COMMIT")));
}

// ---- the figures -------------------------------------------------------------------------

void exportFigure(const QString& store, const QString& xmlPath)
{
    BenchApp app(store);
    ObjectContext& context = app.persistentContainer().viewContext();
    // Loaded once, outside the clock, and shared by both writers.
    const auto tasks = loadedTasks(context);
    auto manager = TavrinManager::create(nullptr);

    std::vector<double> ours, bare;
    qsizetype bytes = 0;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        // Each round writes the same file again; the last one stays behind as the input of the
        // import figures.
        check(manager->writeXML(tasks, xmlPath));
        ours.push_back(seconds(start));

        // The floor covers building the bytes and writing them to a file, as the export's time
        // does.
        start = std::chrono::steady_clock::now();
        const QByteArray data = bareExport(tasks);
        QFile file(xmlPath + QStringLiteral(".bare"));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            std::exit(1);
        // Closing inside the timed part charges the flush of QFile's buffer to the floor.
        file.close();
        bare.push_back(seconds(start));
        bytes = data.size();
    }
    QFile::remove(xmlPath + QStringLiteral(".bare"));
    // The size is taken from the bare document and given in units of 1024 x 1024 bytes.
    benchLine("xml_export_bytes", double(bytes) / (1024 * 1024), "MB");
    benchRatio("xml_export_1000x100", median(ours) * 1000, "ms", median(bare) * 1000, 1.5);
    benchLine("xml_export_peak_memory", peakResidentMB(), "MB");
}

// The export command on a store as the program opens it (the task list, no session loaded):
// what the export adds to the resident size at its peak, at most 32 MB.
void exportMemoryFigure(const QString& store, const QString& xmlPath, const char* size)
{
    BenchApp app(store);
    auto manager = TavrinManager::create(nullptr);
    const auto tasks = manager->tasks();
    // The baseline is read once the tasks are listed and before the export. The peak below is that
    // of the whole process, so a larger temporary use before this line would be counted as the
    // export's.
    const double loaded = residentMB();
    check(manager->writeXML(tasks, xmlPath));
    // With 60 MB loaded and a peak of 85 MB, the export added 25 MB of the 32 allowed.
    const double added = peakResidentMB() - loaded;
    benchLine(std::string("xml_export_loaded_store_") + size, loaded, "MB");
    benchRatio(std::string("xml_export_peak_over_loaded_") + size, added, "MB", 32, 1.0);
    QFile::remove(xmlPath);
}

void importFigure(const QString& store, const QString& xmlPath, const QString& figuresPath)
{
    // The rows of the source store, for the bare inserts.
    std::vector<BareTask> bareTasks;
    std::vector<BareRun> bareRuns;
    {
        // Read directly through SQLite in a block of its own, so the source database is closed
        // again before the timed rounds.
        SqliteDatabase db;
        check(db.open(QDir(store).filePath(QStringLiteral("Velmora.sqlite")), false));
        auto t = db.prepare(
            QStringLiteral("SELECT id, \"index\", name, taskDescription FROM TavrinTask"));
        while (t->next())
            bareTasks.push_back({ t->int64(0), int(t->int64(1)), t->text(2), t->text(3) });
        auto r = db.prepare(
            QStringLiteral("SELECT startDate, endDate, kind, runDescription, task FROM TavrinRun"));
        while (r->next())
            bareRuns.push_back({ r->real(0), r->real(1), r->text(2), r->text(3), r->int64(4) });
    }

    constexpr int importRepeats = 3;
    std::vector<double> ours, bare;
    for (int i = 0; i < importRepeats; ++i) {
        // A new folder each round, so the inserts always meet an empty store. It is removed at the
        // end of the round, after the time has been taken.
        QTemporaryDir empty;
        auto start = std::chrono::steady_clock::now();
        bareParse(xmlPath);
        bareInsert(empty.path(), bareTasks, bareRuns);
        bare.push_back(seconds(start));
    }
    double peak = 0;
    for (int i = 0; i < importRepeats; ++i) {
        QTemporaryDir empty;
        BenchApp app(empty.path());
        // The container and the manager are set up before the clock starts, so the import's time
        // holds the import alone, whereas the floor's includes opening its store.
        ObjectContext& context = app.persistentContainer().viewContext();
        auto manager = TavrinManager::create(nullptr);
        const auto start = std::chrono::steady_clock::now();
        // The import saves the store itself before it says it is complete.
        runImport(*manager, xmlPath);
        ours.push_back(seconds(start));
        // A partial import would do less work and give a flattering time, so the round counts only
        // with the message of full success and nothing left unsaved.
        if (manager->importPanel()->messageText() != QStringLiteral("Import complete.")
            || context.hasChanges()) {
            std::fprintf(stderr, "bench_xml: the import did not complete: %s\n",
                manager->importPanel()->messageText().toUtf8().constData());
            std::exit(1);
        }
        peak = std::max(peak, peakResidentMB());
    }
    benchRatio("xml_import_empty_1000x100", median(ours) * 1000, "ms", median(bare) * 1000, 2.0);
    benchLine("xml_import_empty_peak_memory", peak, "MB");
    // A peak of 90 MB for a file of 30 MB gives 3 x.
    benchLine("xml_import_empty_peak_per_file_size",
        peak / (double(QFileInfo(xmlPath).size()) / (1024 * 1024)), "x");
    writeFigures(figuresPath, { median(ours) * 1000, peak });
}

void reimportFigure(const QString& store, const QString& xmlPath, const QString& figuresPath)
{
    // One store serves all the rounds: each run is already in it and is discarded, so a round
    // leaves the store as it found it and the next does the same work.
    BenchApp app(store);
    ObjectContext& context = app.persistentContainer().viewContext();
    auto manager = TavrinManager::create(nullptr);
    constexpr int reimportRepeats = 3;
    std::vector<double> ours;
    for (int i = 0; i < reimportRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        runImport(*manager, xmlPath);
        ours.push_back(seconds(start));
        // Every run discarded and counted; the report lists the first thousand.
        const auto& report = *manager->importPanel();
        // Entries are separated by blank lines: 1,000 listed runs and the closing "… and 99000
        // more" make the 1,001 parts expected below.
        const QStringList listed = report.accessoryText().split(QStringLiteral("\n\n"));
        const QString rest = QStringLiteral("… and %1 more").arg(taskCount * runsPerTask - 1000);
        if (report.messageText() != QStringLiteral("Import only partially complete.")
            || listed.size() != 1001 || listed.last() != rest || context.hasChanges()) {
            std::fprintf(stderr, "bench_xml: the re-import did not discard every run\n");
            std::exit(1);
        }
    }
    const double peak = peakResidentMB();
    benchLine("xml_reimport_full_1000x100", median(ours) * 1000, "ms");
    // Seconds to microseconds, shared over 100,000 runs: a median of 2 s gives 20 us per run.
    benchLine("xml_reimport_per_run", median(ours) * 1e6 / (taskCount * runsPerTask), "us");
    benchLine("xml_reimport_peak_memory", peak, "MB");
    // Against the import of the same file into an empty store.
    const ImportFigures empty = readFigures(figuresPath);
    if (empty.milliseconds > 0) {
        benchRatio(
            "xml_reimport_vs_import_time", median(ours) * 1000, "ms", empty.milliseconds, 2.0);
        benchRatio("xml_reimport_vs_import_peak_memory", peak, "MB", empty.peakMB, 2.0);
    }
}

} // namespace

// With arguments, only the named figures run: export, import, reimport (the export that the
// imports read always runs).
int main(int argc, char** argv)
{
    // With no arguments every figure is wanted. A name must match exactly, so an unknown one
    // leaves just the first export to run.
    auto wanted = [&](const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], name) == 0)
                return true;
        }
        return false;
    };
    // The loop starts at a fixed time and is installed before the first fork, so each child
    // inherits it and runImport can drain it.
    VirtualLoop loop(1'900'000'000.0);
    RunLoop::setMain(&loop);
    QTemporaryDir store;
    QTemporaryDir files;
    check(StoreGenerator::generate(store.path(), taskCount, runsPerTask));
    const QString xmlPath = QDir(files.path()).filePath(QStringLiteral("tasks.xml"));

    // The export writes the file the imports read.
    inChild([&] { exportFigure(store.path(), xmlPath); });
    if (wanted("export")) {
        const QString scratch = QDir(files.path()).filePath(QStringLiteral("memory.xml"));
        inChild([&] { exportMemoryFigure(store.path(), scratch, "1000x100"); });
        QTemporaryDir huge;
        // Ten times the runs under the same 32 MB limit, so an export whose memory grows with the
        // number of runs would show here.
        check(StoreGenerator::generate(huge.path(), taskCount, runsPerTask * 10));
        inChild([&] { exportMemoryFigure(huge.path(), scratch, "1000x1000"); });
    }
    // A file carries the import's figures to the re-import, since each runs in a child whose
    // memory ends with it.
    const QString figures = QDir(files.path()).filePath(QStringLiteral("import-figures.txt"));
    // The re-import's ratios need the import's figures.
    if (wanted("import") || wanted("reimport"))
        inChild([&] { importFigure(store.path(), xmlPath, figures); });
    if (wanted("reimport"))
        inChild([&] { reimportFigure(store.path(), xmlPath, figures); });
    // Unset while `loop` still exists, as the main loop pointer would otherwise outlive the local
    // object.
    RunLoop::setMain(nullptr);
    return 0;
}
