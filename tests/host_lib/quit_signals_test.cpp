/*
 * Raises each quit signal in the test process itself and checks that the callback gets its number
 * once the event loop runs.
 */
#include "host/lib/quit_signals.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <vector>

#include "tests/host_lib/qt_application.h"

namespace trovik::host {
namespace {

TEST(QuitSignals, EachQuitSignalBecomesACallOnTheEventLoop) {
  testing::qtApplication();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    std::vector<int> received;
    QuitSignals quit([&](int s) { received.push_back(s); });
    ASSERT_EQ(::raise(signal), 0);  // handled: the test goes on
    // raise returns only after the handler has run, so an empty list shows the call was deferred.
    EXPECT_TRUE(received.empty()) << "nothing runs inside the signal handler";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received, std::vector<int>{signal});
  }
}

}  // namespace
}  // namespace trovik::host
