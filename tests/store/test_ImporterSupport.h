/*
 * Fixture for import tests that goes from XML bytes to a checked result. The xml helpers nest,
 * with values in runs, runs in tasks and tasks in a document, and the bytes are written to a
 * temporary file. The manager then imports that file while the virtual loop is drained, so an
 * import has ended by the time the helper returns its report. Tests read the outcome from that
 * report, from the panels the application recorded, and from fetches on the view context.
 */
#pragma once

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include "ModelBuilders.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FakeAppDelegate.h"
#include "FakeTaskLogView.h"
#include "platform/Localization.h"
#include "store/ImportReport.h"
#include "store/TasksXMLDocument.h"
#include "store/TavrinManager.h"
#include "store/XmlDates.h"

#include <QFile>

#include <memory>
#include <vector>

// The application for import tests: records the import panels it is asked to show.
class ImportAppDelegate : public FakeAppDelegate {
public:
    void presentImportPanel(const std::shared_ptr<ImportReport>& report) override
    {
        presented.push_back(report);
        // What a panel sees when it opens: the running state.
        buttonsEnabledWhenShown.push_back(report->buttonsEnabled());
    }
    std::vector<std::shared_ptr<ImportReport>> presented;
    // Runs parallel to presented: entry i belongs to panel i. The value is copied at that moment
    // because the report is shared and can change as the import goes on.
    std::vector<bool> buttonsEnabledWhenShown;
};

// Pieces of a tasks XML file.
namespace xml {
// Name and text are inserted unescaped, so a caller who wants & or < in the text must pass the
// entity.
inline QByteArray value(const char* name, int type, const QByteArray& text)
{
    return QByteArray("<value name=\"") + name + "\" type=\"" + QByteArray::number(type) + "\">"
        + text + "</value>";
}
inline QByteArray name(const QByteArray& text)
{
    return value("name", 700, text);
}
inline QByteArray date(Date d)
{
    return XmlDates::format(d).toLatin1();
}
// The extra bytes follow the fixed values and replace none of them: passing value("isRunning",
// 800, "1") yields a run with two isRunning values, 0 first.
inline QByteArray run(
    Date start, Date end, const QByteArray& description = "Outline", const QByteArray& extra = {})
{
    return "<run>" + value("startDate", 900, date(start)) + value("endDate", 900, date(end))
        + value("kind", 700, "work") + value("runDescription", 700, description)
        + value("isRunning", 800, "0") + extra + "</run>";
}
// The sessions element is written even without runs: task("A") gives the name value followed by an
// empty sessions element.
inline QByteArray task(
    const QByteArray& taskName, const QByteArray& runs = {}, const QByteArray& values = {})
{
    return "<task>" + name(taskName) + values + "<sessions>" + runs + "</sessions></task>";
}
inline QByteArray document(const QByteArray& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks>" + children + "</Tasks>";
}
} // namespace xml

// A manager over the application's store in a temporary folder, with a virtual clock.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Localization::setLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        app.setStoreDirectory(dir.path());
    }
    void TearDown() override
    {
        Localization::setLanguage(QString());
        // The default locale is process-wide, so leaving it set would affect later tests in the
        // same binary.
        QLocale::setDefault(QLocale::system());
    }

    ObjectContext& context() { return app.persistentContainer().viewContext(); }
    QString storeFile() const
    {
        return QDir(dir.path()).filePath(QStringLiteral("Velmora.sqlite"));
    }
    void save()
    {
        const StoreResult r = context().save();
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    std::shared_ptr<TavrinTask> makeTask(const QString& name, int16_t index = 0)
    {
        // The leading :: is needed, since the member of the same name hides the free builder.
        return ::makeTask(context(), name, index);
    }
    std::shared_ptr<TavrinRun> makeRun(const std::shared_ptr<TavrinTask>& task, Date start,
        Date end, const QString& kind = QStringLiteral("work"), const QString& description = {})
    {
        return ::makeRun(context(), task, start, end, kind, description);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are flushed when f is destroyed on return, before an import opens the path.
        f.write(bytes);
        return path;
    }
    // Imports into the application's store, letting the main loop run the import's slices to
    // its end, and returns the panel of that import.
    ImportReport& importFile(const QString& path)
    {
        manager->importFile(path);
        clock.loop.drain();
        EXPECT_TRUE(manager->importPanel());
        EXPECT_FALSE(manager->isImporting());
        return *manager->importPanel();
    }
    // The same into another context.
    ImportReport& importFile(const QString& path, ObjectContext& into)
    {
        manager->importFile(path, into);
        clock.loop.drain();
        EXPECT_FALSE(manager->isImporting());
        return *manager->importPanel();
    }
    ImportReport& importBytes(const QByteArray& bytes)
    {
        // The file name is fixed, so a second call in one test overwrites the first file.
        return importFile(file(QStringLiteral("import.xml"), bytes));
    }

    std::vector<std::shared_ptr<TavrinTask>> tasks() { return TavrinTask::fetchAll(context()); }
    std::vector<std::shared_ptr<TavrinRun>> runs() { return TavrinRun::fetchAll(context()); }
    std::shared_ptr<TavrinTask> task(const QString& name)
    {
        return TavrinTask::fetchNamed(context(), name);
    }

    // Members are built top down and destroyed bottom up: the virtual loop exists before the
    // manager is created, and app is destroyed before the temporary folders are removed.
    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedDefaults defaults;
    QTemporaryDir dir;
    QTemporaryDir files;
    ImportAppDelegate app;
    std::shared_ptr<TavrinManager> manager = TavrinManager::create(nullptr);
};
