// A log's exports at scale, on one task of 10,000 sessions: the comma-separated file (the text
// made from the exporter's rows and the file written) against a bare write of the same bytes
// through the same kind of file, with the taking of the rows from the sessions beside it, and
// the log's XML file (document and file) against the whole-store export of the same sessions,
// per session. Each figure is the median of its rounds.
#include "BenchReport.h"
#include "BenchTools.h"

#include "VirtualLoop.h"
#include "log/SeparatedValuesExporter.h"
#include "log/SessionExportTexts.h"
#include "log/XMLExporter.h"
#include "platform/Localization.h"
#include "platform/PersistentContainer.h"
#include "store/TasksXMLDocument.h"
#include "store/TavrinManager.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int sessionCount = 10'000;
constexpr int rounds = 9;

void check(const StoreResult& r)
{
    checkOrExit(r, "bench_logexport");
}

// The bare floor: the bytes into a file written as every export file is, through a temporary
// file renamed into place.
void bareWrite(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        check(StoreResult::failure(QStringLiteral("cannot write ") + path));
}

template <typename Work> double medianMilliseconds(Work work, int count = rounds)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto started = std::chrono::steady_clock::now();
        work();
        times.push_back(seconds(started) * 1000);
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Localization::setLanguage(QStringLiteral("en"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    VirtualLoop loop(1'720'000'000.0);
    RunLoop::setMain(&loop);
    QTemporaryDir storeDir;
    QTemporaryDir out;
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(storeDir.path()));
    ObjectContext& context = container.viewContext();
    auto task = TavrinTask::create(context);
    task->setName(QStringLiteral("Report"));
    // Six sessions a day back from mid-2024, now and then a description with a comma or quotes.
    Date day = 1'720'000'000.0 - 86400.0 * (sessionCount / 6 + 1);
    RunList runs;
    for (int i = 0; i < sessionCount; ++i) {
        if (i % 6 == 0)
            day += 86400.0;
        const Date start = day + 8 * 3600.0 + (i % 6) * 4000.0;
        auto run = TavrinRun::create(context, (i % 5 == 4) ? Mode::Break : Mode::Work);
        run->setStartDate(start);
        run->setEnd(start + 1500.0 + (i % 7) * 60);
        run->setRunDescription(i % 10 == 0 ? QStringLiteral("Review, \"draft\" %1").arg(i)
                                           : QStringLiteral("Session %1").arg(i));
        task->addToSessions(run);
        runs.push_back(run);
    }
    check(context.save());
    const QStringList headers { QStringLiteral("Kind"), QStringLiteral("Description"),
        QStringLiteral("Duration"), QStringLiteral("Start"), QStringLiteral("End") };

    // The rows are taken from the sessions when the share menu's item is chosen (measured
    // alone, no limit); the file export is the text made from them and the file written,
    // against the same bytes written bare.
    std::unique_ptr<SeparatedValuesExporter> exporter;
    const double rowsMs = medianMilliseconds([&] {
        SessionExportTexts texts;
        std::vector<SeparatedValuesExporter::Row> rows;
        rows.reserve(runs.size());
        for (const auto& run : runs)
            rows.push_back(SeparatedValuesExporter::separatedValuesRow(*run, texts));
        exporter = std::make_unique<SeparatedValuesExporter>(QStringLiteral("Task Sessions"),
            task->name().value_or(QString()), headers, std::move(rows));
    });
    benchLine("log_csv_rows_10000", rowsMs, "ms");
    const QString csvPath = out.filePath(QStringLiteral("Report.csv"));
    check(exporter->write(csvPath));
    QFile written(csvPath);
    if (!written.open(QIODevice::ReadOnly))
        check(StoreResult::failure(QStringLiteral("no CSV file")));
    const QByteArray csvBytes = written.readAll();
    const QString barePath = out.filePath(QStringLiteral("bare.csv"));
    // Round by round, the export then the bare write: both meet the same state of the machine.
    std::vector<double> csvTimes, bareTimes;
    for (int i = 0; i < rounds; ++i) {
        csvTimes.push_back(medianMilliseconds([&] { check(exporter->write(csvPath)); }, 1));
        bareTimes.push_back(medianMilliseconds([&] { bareWrite(barePath, csvBytes); }, 1));
    }
    const double csvMs = median(csvTimes);
    const double bareMs = median(bareTimes);
    benchRatio("log_csv_export_10000", csvMs, "ms", bareMs, 2);

    // The log's XML file against the whole-store export of the same task, per session.
    const QString xmlPath = out.filePath(QStringLiteral("log.xml"));
    const QString storePath = out.filePath(QStringLiteral("store.xml"));
    const auto manager = TavrinManager::create(nullptr);
    std::vector<double> logTimes, storeTimes;
    for (int i = 0; i < rounds; ++i) {
        logTimes.push_back(medianMilliseconds(
            [&] {
                const XMLExporter xml(*task, runs, QStringLiteral("Wednesday, 3 July 2024"));
                check(xml.write(xmlPath));
            },
            1));
        storeTimes.push_back(
            medianMilliseconds([&] { check(manager->exportXML({ task }).write(storePath)); }, 1));
    }
    const double logXmlMs = median(logTimes);
    const double storeXmlMs = median(storeTimes);
    benchRatio("log_xml_export_per_session", logXmlMs * 1000 / sessionCount, "us",
        storeXmlMs * 1000 / sessionCount, 1.5);

    RunLoop::setMain(nullptr);
    return 0;
}
