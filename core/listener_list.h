#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/subscription.h"

namespace trovik {

template <class Signature>
class ListenerList;

// Listeners called in the order they subscribed. A round of calls goes over a snapshot, so a
// listener may subscribe or unsubscribe (itself or others) while it runs: one unsubscribed
// during the round is not called any more, one subscribed during it waits for the next round.
// A Subscription may outlive the list; resetting it then does nothing.
template <class... Args>
class ListenerList<void(Args...)> {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;
  // Also stops a round in progress: a listener may destroy the list's owner.
  ~ListenerList() {
    for (const auto& entry : *entries_) entry->active = false;
  }

  Subscription add(Listener listener) {
    auto entry = std::make_shared<Entry>(Entry{std::move(listener)});
    entries_->push_back(entry);
    return Subscription([list = std::weak_ptr(entries_), weak = std::weak_ptr(entry)] {
      const auto mine = weak.lock();
      if (!mine) return;
      mine->active = false;
      if (const auto entries = list.lock()) std::erase(*entries, mine);
    });
  }

  void notify(Args... args) const {
    forEach([&](const Listener& listener) { listener(args...); });
  }

  // Hands each subscribed listener to `call`, for owners that wrap every call (to log a failure).
  template <class Call>
  void forEach(Call&& call) const {
    const Entries snapshot = *entries_;
    for (const auto& entry : snapshot)
      if (entry->active) call(entry->listener);
  }

 private:
  struct Entry {
    Listener listener;
    bool active = true;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  // Shared so a Subscription can tell whether the list is still there.
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace trovik
