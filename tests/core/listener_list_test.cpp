#include "core/listener_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace trovik {
namespace {

using Heard = std::vector<std::string>;

TEST(ListenerList, CallsInSubscriptionOrderUntilReset) {
  ListenerList<void(const std::string&, int)> list;
  Heard heard;
  Subscription a =
      list.add([&](const std::string& s, int n) { heard.push_back("a" + s + std::to_string(n)); });
  Subscription b =
      list.add([&](const std::string& s, int n) { heard.push_back("b" + s + std::to_string(n)); });
  list.notify("x", 1);
  a.reset();
  list.notify("y", 2);
  EXPECT_EQ(heard, (Heard{"ax1", "bx1", "by2"}));
}

TEST(ListenerList, UnsubscribedDuringARoundIsNotCalledAgain) {
  ListenerList<void()> list;
  Heard heard;
  Subscription self;
  Subscription later;
  self = list.add([&] {
    heard.push_back("self");
    self.reset();   // itself: this call finishes, no more calls
    later.reset();  // one still waiting in this round: skipped
  });
  Subscription stays = list.add([&] { heard.push_back("stays"); });
  later = list.add([&] { heard.push_back("later"); });
  list.notify();
  list.notify();
  EXPECT_EQ(heard, (Heard{"self", "stays", "stays"}));
}

TEST(ListenerList, SubscribedDuringARoundWaitsForTheNextOne) {
  ListenerList<void()> list;
  Heard heard;
  std::vector<Subscription> added;
  Subscription adder = list.add([&] {
    heard.push_back("adder");
    added.push_back(list.add([&] { heard.push_back("added"); }));
  });
  list.notify();
  EXPECT_EQ(heard, (Heard{"adder"}));
  list.notify();
  EXPECT_EQ(heard, (Heard{"adder", "adder", "added"}));
}

TEST(ListenerList, OutlivingOrDestroyingTheListIsHarmless) {
  auto list = std::make_unique<ListenerList<void()>>();
  Heard heard;
  // A listener that destroys the list's owner ends the round; the rest are not called.
  Subscription destroyer = list->add([&] {
    heard.push_back("destroyer");
    list.reset();
  });
  Subscription after = list->add([&] { heard.push_back("after"); });
  list->notify();
  EXPECT_EQ(heard, (Heard{"destroyer"}));
  // Both subscriptions now outlive the list: resetting them touches nothing of it.
  destroyer.reset();
  after.reset();
  EXPECT_FALSE(after.active());
}

TEST(ListenerList, ForEachLetsTheOwnerWrapEveryCall) {
  ListenerList<void(int)> list;
  Heard heard;
  Subscription bad = list.add([](int) { throw std::runtime_error("boom"); });
  Subscription good = list.add([&](int n) { heard.push_back(std::to_string(n)); });
  list.forEach([&](const auto& listener) {
    try {
      listener(7);
    } catch (const std::exception& e) {
      heard.push_back(e.what());
    }
  });
  EXPECT_EQ(heard, (Heard{"boom", "7"}));
}

}  // namespace
}  // namespace trovik
