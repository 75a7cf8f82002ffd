/*
 * Checks the way from a Unix signal, a menu command or a system notification to one quit handler.
 * A signal is caught by the signal handler, carried over to the event loop and delivered there as
 * an ordinary call, so the tests raise it first and then process events until it arrives.
 * QuitRouter turns each source into a QuitRequest and decides whether it reaches the handler while
 * another quit is pending. Signal dispositions belong to the whole process, so catchers have to be
 * removed before the next one is installed. Tests that really end the event loop run in a child
 * process.
 */
#include "platform/QuitRouter.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace {
// Processes events in slices of at most 10 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so a change made by the last slice still counts.
template <typename Pred> bool spinUntil(Pred done, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(TerminationSignals, HandlerRunsOnTheMainLoopNotInsideTheSignalHandler)
{
    for (int signalNumber : TerminationSignals::signalNumbers()) {
        SCOPED_TRACE(TerminationSignals::signalName(signalNumber).toStdString());
        std::vector<int> received;
        bool onMainThread = false;
        // Lives for one pass of the loop. Its destructor frees the single place for a catcher,
        // without which the next pass could not install its own.
        TerminationSignals catcher([&](int n) {
            received.push_back(n);
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        ASSERT_TRUE(catcher.isInstalled()) << catcher.errorMessage().toStdString();
        ASSERT_EQ(::raise(signalNumber), 0);
        // raise() has run the signal handler by now: it only wrote a byte.
        EXPECT_TRUE(received.empty());
        ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int> { signalNumber });
        EXPECT_TRUE(onMainThread);
    }
}

TEST(TerminationSignals, SignalsInARowArriveInOrder)
{
    std::vector<int> received;
    TerminationSignals catcher([&](int n) { received.push_back(n); });
    ::raise(SIGHUP);
    ::raise(SIGINT);
    ::kill(::getpid(), SIGTERM);
    // All three signals were raised before any event was processed, so they wait together and must
    // come out in the order they were raised.
    ASSERT_TRUE(spinUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int> { SIGHUP, SIGINT, SIGTERM }));
}

TEST(TerminationSignals, RemovingPutsBackThePreviousDispositionsAndOnlyOneMayBeInstalled)
{
    // Ignoring SIGHUP first gives a recognisable earlier disposition. With the default one, a
    // removal that merely reset to the default would pass unnoticed.
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction original { };
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &original), 0);
    {
        TerminationSignals first([](int) {});
        ASSERT_TRUE(first.isInstalled());
        // Refused while the first is alive, with an error message; the check on SIGHUP below shows
        // that a handler is still in place.
        TerminationSignals second([](int) {});
        EXPECT_FALSE(second.isInstalled());
        EXPECT_FALSE(second.errorMessage().isEmpty());
        struct sigaction now { };
        ::sigaction(SIGHUP, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
    }
    struct sigaction after { };
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &original, nullptr);

    // With none installed a new one may be.
    TerminationSignals again([](int) {});
    EXPECT_TRUE(again.isInstalled());
}

TEST(TerminationSignalsDeathTest, SigtermEndsTheLoopThroughTheQuitHandlerWithStatusZero)
{
    // The child's exit status tells what went wrong: 4 when the signals could not be installed, 3
    // when the handler did not see the expected request, 0 when all went well. The log on stderr
    // must also match the given text.
    EXPECT_EXIT(
        {
            QuitRouter router;
            bool handled = false;
            router.setHandler([&](const QuitRequest& request) {
                handled = request.reason == QuitReason::Signal && request.signalNumber == SIGTERM
                    && !request.canAskUser();
                // Ends exec() below with status 0, which the child passes on.
                router.finishQuit(0);
            });
            if (!router.installTerminationSignals())
                std::_Exit(4);
            QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
            const int status = QCoreApplication::exec();
            std::_Exit(handled ? status : 3);
        },
        ::testing::ExitedWithCode(0), "Quitting on SIGTERM");
}

// The handler records requests and neither finishes nor cancels them, so a quit stays pending
// until the test calls reset() or cancelQuit().
class QuitRouterTest : public ::testing::Test {
protected:
    QuitRouterTest()
    {
        router.setHandler([this](const QuitRequest& r) { handled.push_back(r); });
    }
    QuitRouter router;
    std::vector<QuitRequest> handled;
};

TEST_F(QuitRouterTest, OnlyTheCommandMayAskAndOnlyLogoutAndShutdownMustFinishAtOnce)
{
    struct Case {
        QuitReason reason;
        bool ask;
        bool now;
        const char* text;
    };
    const Case cases[] = {
        { QuitReason::Command, true, false, "Quit command" },
        { QuitReason::Signal, false, false, "SIGTERM" },
        { QuitReason::Logout, false, true, "logout" },
        { QuitReason::Shutdown, false, true, "shutdown" },
    };
    for (const Case& c : cases) {
        // The signal number matters for a Signal request, whose description is the signal's name;
        // the other reasons carry 0.
        const QuitRequest r { c.reason, c.reason == QuitReason::Signal ? SIGTERM : 0 };
        EXPECT_EQ(r.canAskUser(), c.ask) << c.text;
        EXPECT_EQ(r.mustFinishNow(), c.now) << c.text;
        EXPECT_EQ(r.description(), QString::fromLatin1(c.text));
    }
}

TEST_F(QuitRouterTest, WhileAQuitIsHandledOnlyAMoreUrgentOneIsPassedOn)
{
    struct Case {
        QuitReason first;
        QuitReason second;
        bool passedOn;
    };
    // A signal outranks the command, and logout or shutdown outranks both. A repeated reason, a
    // weaker one, or logout after shutdown is dropped.
    const Case cases[] = {
        { QuitReason::Command, QuitReason::Command, false },
        { QuitReason::Command, QuitReason::Signal, true },
        { QuitReason::Command, QuitReason::Shutdown, true },
        { QuitReason::Signal, QuitReason::Signal, false },
        { QuitReason::Signal, QuitReason::Command, false },
        { QuitReason::Signal, QuitReason::Logout, true },
        { QuitReason::Shutdown, QuitReason::Logout, false },
        { QuitReason::Logout, QuitReason::Command, false },
    };
    for (const Case& c : cases) {
        const QString trace = QuitRequest { c.first, 0 }.description() + QStringLiteral(" then ")
            + QuitRequest { c.second, 0 }.description();
        SCOPED_TRACE(trace.toStdString());
        // Forgets the quit of the previous case. After Command then Shutdown, for instance, a
        // pending Shutdown would swallow the Signal that opens the next case.
        router.reset();
        handled.clear();
        router.requestQuit(c.first);
        router.requestQuit(c.second);
        ASSERT_EQ(handled.size(), c.passedOn ? 2u : 1u);
        // A request that is passed on also replaces the pending one; a dropped one leaves it
        // alone.
        EXPECT_EQ(router.pendingRequest()->reason, c.passedOn ? c.second : c.first);
    }
}

TEST_F(QuitRouterTest, CancelledQuitLetsTheNextRequestIn)
{
    router.requestQuit(QuitReason::Command);
    EXPECT_TRUE(router.isQuitting());
    // Without the cancel, the second Command would be dropped as a repeat and the handler would
    // have run once.
    router.cancelQuit();
    EXPECT_FALSE(router.isQuitting());
    router.requestQuit(QuitReason::Command);
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(QuitRouterTest, SignalsReachTheHandlerAsSignalRequests)
{
    ASSERT_TRUE(router.installTerminationSignals());
    ::raise(SIGINT);
    // The signal has been caught, but the request waits for the event loop.
    EXPECT_TRUE(handled.empty());
    ASSERT_TRUE(spinUntil([&] { return !handled.empty(); }));
    EXPECT_EQ(handled[0].reason, QuitReason::Signal);
    EXPECT_EQ(handled[0].signalNumber, SIGINT);
    router.removeTerminationSignals();
}

TEST_F(QuitRouterTest, PowerOffNotificationIsAShutdown)
{
    NotificationCenter center;
    Observation observation
        = router.quitOnNotification(center, QStringLiteral("systemWillPowerOffNotification"));
    center.post(QStringLiteral("systemWillPowerOffNotification"));
    // No events are processed in between: posting the notification calls the handler directly.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].reason, QuitReason::Shutdown);
    EXPECT_TRUE(handled[0].mustFinishNow());
}

TEST(QuitRouterDeathTest, WithoutAHandlerAQuitEndsTheLoop)
{
    // The request is made from a zero timer so that exec() is already running; a loop that has not
    // started can't be ended. With no handler set, the router finishes the quit itself with status
    // 0.
    EXPECT_EXIT(
        {
            QuitRouter router;
            QTimer::singleShot(0, [&] { router.requestQuit(QuitReason::Command); });
            std::_Exit(QCoreApplication::exec() == 0 && router.isFinished() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
