/*
 * Checks that messages go to stderr, one per line, that captures can be nested, and that fatal()
 * prints its message before it aborts.
 */
#include "platform/Log.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Log, WritesTheTextToStderrExactlyAsItStands)
{
    ::testing::internal::CaptureStderr();
    logMessage(QStringLiteral("Backup fallito: disco pieno"));
    logMessage("Nessun backup trovato");
    logMessage(QStringLiteral("100% ✓ %s %d")); // no printf interpretation
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
        "Backup fallito: disco pieno\nNessun backup trovato\n100% ✓ %s %d\n");
}

TEST(Log, ACaptureSeesEveryMessageAndThenLetsGo)
{
    {
        ScopedLogCapture outer;
        {
            ScopedLogCapture inner;
            // Sent while both captures are active. The outer one must list it too, so the inner
            // one does not keep it to itself.
            logMessage(QStringLiteral("Ripristino fallito: x"));
            EXPECT_TRUE(inner.contains(QStringLiteral("Ripristino fallito: ")));
        }
        logMessage(QStringLiteral("after"));
        EXPECT_EQ(outer.messages(),
            (QStringList { QStringLiteral("Ripristino fallito: x"), QStringLiteral("after") }));
    }
    // setLogSink returns the previous sink; nullptr means that both captures have removed theirs.
    EXPECT_EQ(setLogSink(nullptr), nullptr);
}

TEST(LogDeathTest, FatalPrintsTheMessageAndAborts)
{
    EXPECT_DEATH(
        fatal(QStringLiteral("Invalid app delegate")), "Fatal error: Invalid app delegate");
    EXPECT_DEATH(fatal("undo manager is missing"), "undo manager is missing");
    // EXPECT_DEATH accepts other failing exits as well, so the signal is checked here.
    EXPECT_EXIT(fatal("invalid sound"), ::testing::KilledBySignal(SIGABRT), "invalid sound");
}
