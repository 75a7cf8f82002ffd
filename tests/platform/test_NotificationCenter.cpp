/*
 * Checks the delivery of named notifications to observers. addObserver returns an Observation, a
 * token that keeps the handler registered for as long as it lives, and post calls the matching
 * handlers in order on the posting thread before it returns. Most of the tests concern changes
 * made while a delivery is under way: observers that remove themselves or others, add new ones,
 * post again or destroy the centre.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
const QString kName = QStringLiteral("testNotification");
}

TEST(NotificationCenter, DeliversInRegistrationOrderWithThePayload)
{
    NotificationCenter center;
    std::vector<int> order;
    int payload = 0;
    Observation a = center.addObserver(kName, nullptr, [&](const Notification& n) {
        order.push_back(1);
        // info<T> returns a pointer into the payload, or nullptr if the key is missing or holds
        // another type, so the result has to be tested before use.
        if (const int* v = n.info<int>(QStringLiteral("event")))
            payload = *v;
        EXPECT_EQ(n.info<QString>(QStringLiteral("event")), nullptr); // wrong type: nothing
        EXPECT_EQ(n.info<int>(QStringLiteral("missing")), nullptr);
    });
    Observation b
        = center.addObserver(kName, nullptr, [&](const Notification&) { order.push_back(2); });
    Observation other = center.addObserver(
        QStringLiteral("other"), nullptr, [&](const Notification&) { order.push_back(99); });
    center.post(kName, nullptr, { { QStringLiteral("event"), 7 } });
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(payload, 7);
    EXPECT_EQ(center.observerCount(kName), 2);
}

// The sender is compared by address. Of the three posts, the filtered observer hears only the one
// from me; the other, registered with nullptr, hears them all, including the one without a sender.
TEST(NotificationCenter, ASenderFilterHearsOnlyThatSender)
{
    NotificationCenter center;
    int me = 0, someoneElse = 0;
    int filtered = 0, all = 0;
    Observation f = center.addObserver(kName, &me, [&](const Notification& n) {
        EXPECT_EQ(n.object, &me);
        ++filtered;
    });
    Observation a = center.addObserver(kName, nullptr, [&](const Notification&) { ++all; });
    center.post(kName, &me);
    center.post(kName, &someoneElse);
    center.post(kName);
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(all, 3);
}

TEST(NotificationCenter, DroppingTheTokenRemovesTheObserver)
{
    NotificationCenter center;
    int heard = 0;
    {
        Observation o = center.addObserver(kName, nullptr, [&](const Notification&) { ++heard; });
        center.post(kName);
        // Moving hands over the one registration and neither doubles nor ends it. The two posts
        // heard are the one before the move and the one after it; the third comes when the token
        // is gone.
        Observation moved = std::move(o);
        EXPECT_FALSE(o);
        EXPECT_TRUE(moved);
        center.post(kName);
    }
    center.post(kName);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(center.observerCount(kName), 0);
}

TEST(NotificationCenter, MoveAssignmentDropsTheOldObservation)
{
    NotificationCenter center;
    int first = 0, second = 0;
    Observation o = center.addObserver(kName, nullptr, [&](const Notification&) { ++first; });
    // The new observer is registered before the assignment drops the old one, so both exist for a
    // moment, but only the new one is left when the post comes.
    o = center.addObserver(kName, nullptr, [&](const Notification&) { ++second; });
    center.post(kName);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(NotificationCenter, AnObserverMayRemoveItselfAndOthersDuringDelivery)
{
    NotificationCenter center;
    std::vector<int> order;
    // Declared before the handlers, since the first one captures a and c by reference and resets
    // them while it runs.
    Observation a, b, c;
    a = center.addObserver(kName, nullptr, [&](const Notification&) {
        order.push_back(1);
        a.reset(); // itself, while its handler runs
        c.reset(); // a later one: not called in this delivery any more
    });
    b = center.addObserver(kName, nullptr, [&](const Notification&) { order.push_back(2); });
    c = center.addObserver(kName, nullptr, [&](const Notification&) { order.push_back(3); });
    center.post(kName);
    center.post(kName);
    // The first post gives 1 and 2, as the third observer is removed before its turn. The second
    // post finds only b and adds another 2.
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 2 }));
}

TEST(NotificationCenter, AnObserverAddedDuringDeliveryHearsTheNextOne)
{
    NotificationCenter center;
    int late = 0;
    // Keeps the tokens. Without it each new observer would be removed again as soon as the handler
    // returned.
    std::vector<Observation> added;
    Observation a = center.addObserver(kName, nullptr, [&](const Notification&) {
        added.push_back(center.addObserver(kName, nullptr, [&](const Notification&) { ++late; }));
    });
    center.post(kName);
    EXPECT_EQ(late, 0);
    center.post(kName);
    // The second post reaches the observer added during the first, and adds one more that again
    // has to wait for the next post.
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, PostingFromAnObserverIsDeliveredAtOnce)
{
    NotificationCenter center;
    std::vector<QString> order;
    Observation a = center.addObserver(kName, nullptr, [&](const Notification&) {
        order.push_back(QStringLiteral("outer"));
        // A nested post is carried out within this call and not queued, so handlers have to be
        // called without holding a lock that post needs.
        center.post(QStringLiteral("inner"));
    });
    Observation b = center.addObserver(QStringLiteral("inner"), nullptr,
        [&](const Notification&) { order.push_back(QStringLiteral("inner")); });
    center.post(kName);
    EXPECT_EQ(order, (std::vector<QString> { QStringLiteral("outer"), QStringLiteral("inner") }));
}

TEST(NotificationCenter, ATokenMayOutliveItsCentre)
{
    // Declared outside the block so that it outlives the centre. Its reset must then cope with a
    // centre that no longer exists.
    Observation o;
    {
        NotificationCenter center;
        o = center.addObserver(kName, nullptr, [](const Notification&) {});
    }
    o.reset();
    EXPECT_FALSE(o);
}

// The handler destroys the centre while its post is still running. The remaining handlers are
// called all the same, so the delivery must not depend on the centre's members from then on.
TEST(NotificationCenter, AnObserverMayDestroyTheCentreThatPosts)
{
    auto center = std::make_unique<NotificationCenter>();
    int after = 0;
    Observation a
        = center->addObserver(kName, nullptr, [&](const Notification&) { center.reset(); });
    Observation b = center->addObserver(kName, nullptr, [&](const Notification&) { ++after; });
    center->post(kName);
    EXPECT_EQ(center, nullptr);
    EXPECT_EQ(after, 1); // the delivery already begun goes on
}

TEST(NotificationCenter, TheHandlerLivesUntilItsCallReturns)
{
    NotificationCenter center;
    auto alive = std::make_shared<int>(5);
    std::weak_ptr<int> watch = alive;
    int seen = 0;
    Observation o;
    // The handler holds its own copy of alive. After the reset below it is the only owner, so the
    // value lasts exactly as long as the handler does.
    o = center.addObserver(kName, nullptr, [&, alive](const Notification&) {
        o.reset();
        seen = *alive; // captures still valid after removing itself
    });
    alive.reset();
    center.post(kName);
    EXPECT_EQ(seen, 5);
    // Once the call is over the handler is destroyed along with what it captured; nothing keeps it
    // alive after the delivery.
    EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, PostingFromAnotherThreadRunsThereSafely)
{
    NotificationCenter center;
    // Atomic because the handler runs on the posting thread while the main thread owns the
    // variable.
    std::atomic<int> heard { 0 };
    Observation o = center.addObserver(kName, nullptr, [&](const Notification&) { ++heard; });
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i)
            center.post(kName);
    });
    // Registers and drops observers while the other thread posts, so the list changes during
    // deliveries. The steady observer must still hear each of the 1000 posts exactly once.
    for (int i = 0; i < 200; ++i) {
        Observation temp = center.addObserver(kName, nullptr, [](const Notification&) {});
    }
    // Waiting for the thread comes before the count is read and before the centre and the token go
    // out of scope.
    poster.join();
    EXPECT_EQ(heard.load(), 1000);
}

TEST(NotificationCenter, TheDefaultCentreIsOne)
{
    // Comparing addresses shows that both calls return the same object and not equal copies.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
