#pragma once

// A fixture whose tests share one private session bus, started once for the suite with the
// mock services it needs; every test is skipped where no bus can run here.
#include "DBusTestBus.h"

#include <QStringList>

#include <gtest/gtest.h>

template <typename Base = ::testing::Test> class BusSuite : public Base {
protected:
    // The bus with the mock services of `templates` on it; a suite's SetUpTestSuite calls it.
    static void startBus(const QStringList& templates = {})
    {
        if (!DBusTestBus::unavailableReason().isEmpty())
            return;
        s_bus = new DBusTestBus();
        s_started = s_bus->isRunning();
        for (const QString& name : templates)
            s_started = s_started && s_bus->startTemplate(name);
    }
    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }
    void SetUp() override
    {
        if (const QString why = DBusTestBus::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(s_started && s_bus->isRunning()) << s_bus->error().toStdString();
    }

    inline static DBusTestBus* s_bus = nullptr;
    inline static bool s_started = false;
};
