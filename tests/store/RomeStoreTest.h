#pragma once

#include "StoreTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

// A store in a temporary folder, the clock at 2024-01-01 12:00 in Rome, and Rome's calendar.
class RomeStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        setNow(rome(2024, 1, 1, 12));
    }

    static Date rome(int y, int mo, int d, int h = 0, int mi = 0, double s = 0)
    {
        const int whole = int(s);
        const QDateTime local(QDate(y, mo, d), QTime(h, mi, whole), QTimeZone("Europe/Rome"));
        return Dates::fromDateTime(local) + (s - whole);
    }
    // Moves the virtual clock forward to `date`.
    void setNow(Date date)
    {
        ASSERT_GE(date, clock.loop.now());
        clock.loop.advance(date - clock.loop.now());
    }

    ScopedTimeZone zone { "Europe/Rome" };
};
