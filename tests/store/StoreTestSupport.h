/*
 * Gives a test a store that it can fill, save, close and open again. open makes the container and
 * loads the file in the temporary folder, and the helpers work on the view context of whichever
 * container is there at the time. The folder outlives each container, so what save wrote is found
 * again after reopen.
 */
#pragma once

#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTag.h"
#include "store/TavrinTask.h"

#include "ModelBuilders.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A container over a fresh store in a temporary folder, with a virtual clock.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open()
    {
        container = std::make_unique<PersistentContainer>(
            QStringLiteral("Velmora"), TavrinModel::shared());
        const StoreResult r = container->loadPersistentStore(dir.path());
        // A failure ends only this function. Called from SetUp, it makes GoogleTest skip the test
        // body; called from reopen, the test goes on.
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    // Closes and opens the same file again: a new view context that knows only the file.
    void reopen()
    {
        // Changes not yet saved go with the old context, so save first if they are to be found
        // again.
        container.reset();
        open();
    }
    ObjectContext& context() { return container->viewContext(); }
    QString storePath() const
    {
        return QDir(dir.path()).filePath(QStringLiteral("Velmora.sqlite"));
    }

    std::shared_ptr<TavrinTask> makeTask(const QString& name, int16_t index = 0)
    {
        return ::makeTask(context(), name, index);
    }
    std::shared_ptr<TavrinRun> makeRun(const std::shared_ptr<TavrinTask>& task, Date start,
        Date end, const QString& kind = QStringLiteral("work"), const QString& description = {})
    {
        return ::makeRun(context(), task, start, end, kind, description);
    }
    void save()
    {
        const StoreResult r = context().save();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }

    ScopedVirtualLoop clock { 1'700'000'000.0 };
    QTemporaryDir dir;
    std::unique_ptr<PersistentContainer> container;
};

template <typename T>
bool containsObject(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    // Compares pointers: another object with equal values is not found.
    return std::find(list.begin(), list.end(), object) != list.end();
}
