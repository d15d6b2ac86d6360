// The AT-SPI service's state and its worker thread at teardown, without a desktop: a call that
// outlived its caller stands in for a frozen application.
#include "platform/x11/AtspiPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST(AtspiTeardown, ACallStillRunningOnTheWorkerKeepsTheStateUntilItReturns)
{
    using Shared = AtspiAccessibility::Shared;
    auto shared = std::make_shared<Shared>();
    std::weak_ptr<Shared> weak = shared;
    // An observer whose callback holds a token: the token goes when the state's members go.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> member = token;
    {
        std::lock_guard lock(shared->mutex);
        shared->observers[7] = Shared::Observer{42, [token](auto, const AXElementRef&, const QString&) {}, true, {}};
    }
    token.reset();

    // A call to a frozen application whose caller gave up: it outlasts the start of the teardown
    // by more than any wait the teardown could allow itself, then uses the state.
    std::atomic<bool> stateWasWhole{false};
    shared->worker.post([&s = *shared, weak, member, &stateWasWhole] {
        while (!weak.expired()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::seconds(6));
        if (member.expired()) return;
        std::lock_guard lock(s.mutex);
        stateWasWhole = s.observers.count(7) == 1 && s.observers.at(7).pid == 42;
    });
    shared.reset();
    EXPECT_TRUE(stateWasWhole);
    EXPECT_TRUE(member.expired());
}
