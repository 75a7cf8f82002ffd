#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VirtualLoop, PostedWorkRunsInPostingOrderAndAfterRespectsDueTime)
{
    ScopedVirtualLoop v;
    std::vector<int> order;
    RunLoop::main().post([&] { order.push_back(1); });
    RunLoop::main().after(0.5, [&] { order.push_back(3); });
    RunLoop::main().post([&] { order.push_back(2); });
    v.loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    v.loop.advance(0.5);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}
