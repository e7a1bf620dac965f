/*
 * Plays the Bluetooth stack for the bridge tests, entirely in memory. Its asynchronous operations
 * go through two private helpers that log the call and pick the outcome by operation name, so a
 * test steers them by filling in a map. In the other direction the test acts as the stack: it
 * calls the stored sink for adapter events, or an entry of the listener map for a notification.
 * Nothing here waits or uses a clock, so any delay a test sees comes from its own timers or from
 * the bridge.
 */
#pragma once

#include <map>
#include <set>

#include "host/ble/ble_backend.h"

namespace trovik::testing {

// A BleBackend whose answers the test chooses per operation: at once, failing, or never
// (the operation then hangs, so the bridge's time limit decides). It records every call.
class FakeBleBackend final : public ble::BleBackend {
 public:
  enum class Answer { Ok, Fail, Never };

  void setEventSink(std::function<void(const ble::AdapterEvent&)> s) override {
    sink = std::move(s);
  }
  OneShot<Result<void>> openAdapter() override { return answerVoid("openAdapter"); }
  OneShot<Result<void>> startScan() override { return answerVoid("startScan"); }
  OneShot<Result<void>> stopScan() override { return answerVoid("stopScan"); }
  std::vector<std::string> knownDevices() const override {
    std::vector<std::string> ids;
    for (const auto& [id, ad] : devices) ids.push_back(id);
    return ids;
  }
  // Returns a copy, or nothing for an id that is not in the map. The lookup is case-sensitive.
  std::optional<ble::Advertisement> advertisement(const std::string& id) const override {
    auto it = devices.find(id);
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
  bool isConnected(const std::string& id) const override { return connected.count(id) != 0; }
  OneShot<Result<void>> connect(const std::string& id) override {
    auto shot = answerVoid("connect " + id);
    if (shot.isSet()) connected.insert(id);
    return shot;
  }
  OneShot<Result<std::vector<ble::GattCharacteristic>>> discoverServices(
      const std::string& id) override {
    return answer<std::vector<ble::GattCharacteristic>>("discoverServices " + id, characteristics);
  }
  // Not steered by the answers map: opening a stream succeeds each time.
  Result<Subscription> openNotifications(
      const std::string& id, std::function<void(const ble::Notification&)> onValue) override {
    calls.push_back("openNotifications " + id);
    listeners[id] = std::move(onValue);
    // Ending the subscription removes the listener, so a test can tell from the map whether
    // streams were closed. The callback holds this object, which must therefore outlive the
    // subscription.
    return Subscription([this, id] { listeners.erase(id); });
  }
  OneShot<Result<void>> disconnect(const std::string& id) override {
    // The link counts as closed whatever the answer, even if the disconnect itself fails or hangs.
    connected.erase(id);
    return answerVoid("disconnect " + id);
  }
  OneShot<Result<void>> write(const std::string& id, const ble::GattCharacteristic& c,
                              const ble::Bytes&, bool withResponse) override {
    // The last word records the write mode. The bytes written are not recorded.
    return answerVoid("write " + id + " " + c.uuid + (withResponse ? " request" : " command"),
                      "write");
  }
  OneShot<Result<ble::Bytes>> read(const std::string& id,
                                   const ble::GattCharacteristic& c) override {
    return answer<ble::Bytes>("read " + id + " " + c.uuid, readValue, "read");
  }
  OneShot<Result<void>> subscribe(const std::string& id,
                                  const ble::GattCharacteristic& c) override {
    return answerVoid("subscribe " + id + " " + c.uuid, "subscribe");
  }
  OneShot<Result<void>> unsubscribe(const std::string& id,
                                    const ble::GattCharacteristic& c) override {
    return answerVoid("unsubscribe " + id + " " + c.uuid, "unsubscribe");
  }

  // Compares the whole text, so "connect" alone does not match a recorded "connect
  // C0:FF:EE:00:00:01".
  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  std::function<void(const ble::AdapterEvent&)> sink;
  // A device is in range as long as it has an entry here. Tests add entries while a search runs.
  std::map<std::string, ble::Advertisement> devices;
  std::set<std::string> connected;
  std::vector<ble::GattCharacteristic> characteristics;
  std::map<std::string, std::function<void(const ble::Notification&)>> listeners;
  ble::Bytes readValue{1, 2, 3};
  // Answers by operation name ("connect", "write", …); Ok when not given.
  std::map<std::string, Answer> answers;
  std::vector<std::string> calls;

 private:
  template <typename T>
  OneShot<Result<T>> answer(const std::string& call, T value, std::string op = {}) {
    // Recorded before the outcome is chosen, so failed and hanging calls are listed too.
    calls.push_back(call);
    // The operation is the first word: "discoverServices C0:FF:EE:00:00:01" looks up
    // "discoverServices".
    if (op.empty()) op = call.substr(0, call.find(' '));
    OneShot<Result<T>> shot;
    const Answer a = answers.count(op) ? answers.at(op) : Answer::Ok;
    if (a == Answer::Never) return shot;
    Result<T> result = a == Answer::Ok ? Result<T>(std::move(value))
                                       : Result<T>(fail(op + " failed in the stack"));
    shot.set(std::move(result));
    return shot;
  }
  // Separate from the template above because Result<void> has no value to hand over.
  OneShot<Result<void>> answerVoid(const std::string& call, std::string op = {}) {
    calls.push_back(call);
    // For a call without a space, such as "startScan", find returns npos and substr then yields
    // the whole text.
    if (op.empty()) op = call.substr(0, call.find(' '));
    OneShot<Result<void>> shot;
    const Answer a = answers.count(op) ? answers.at(op) : Answer::Ok;
    // For Never neither line applies, and the caller gets a shot that is not set.
    if (a == Answer::Ok) shot.set(Result<void>{});
    if (a == Answer::Fail) shot.set(Result<void>(fail(op + " failed in the stack")));
    return shot;
  }
};

}  // namespace trovik::testing
