#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rig/device_chooser_model.h"
#include "rig/gatt_layout.h"
#include "rig/rig_service.h"
#include "tests/support/fake_ble_bridge.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::rig::testing {

using namespace std::chrono_literals;
using trovik::testing::FakeBleBridge;
using trovik::testing::MemoryPreferenceStore;
using trovik::testing::RecordingLogger;

inline const std::string DEV = "0A:1B:2C:3D:4E:5F";
// A firmware revision with quick adjust, and one from before it.
inline const std::string QA_FIRMWARE = "SW2-261202-A";
inline const std::string OLD_FIRMWARE = "SW2-250101-A";

// A status report (A9) with every byte the service reads.
struct A9 {
  int offset = 0;
  int profile = 1;
  int lightMode = 26;
  bool heating = false;
  int autoOff = 15;
  int mode = 161;
  int temp = 400;
  int unit = 15;
  int countdown = 0;
  bool haptic = true;
  int extensions = 0;
  int battery = 80;
  bool charging = false;
  int brightness = 100;
  std::size_t length = 19;

  Bytes bytes() const {
    Bytes b(19, 0);
    b[0] = 0xA9;
    b[1] = static_cast<std::uint8_t>(length);
    b[2] = static_cast<std::uint8_t>(offset & 0xFF);
    b[3] = static_cast<std::uint8_t>(profile);
    b[6] = static_cast<std::uint8_t>(lightMode);
    b[7] = heating ? 0xAA : 0x00;
    b[8] = static_cast<std::uint8_t>(autoOff);
    b[9] = static_cast<std::uint8_t>(mode);
    b[10] = static_cast<std::uint8_t>(temp >> 8);
    b[11] = static_cast<std::uint8_t>(temp & 0xFF);
    b[12] = static_cast<std::uint8_t>(unit);
    b[13] = static_cast<std::uint8_t>(countdown);
    b[14] = haptic ? 0xAA : 0x00;
    b[15] = static_cast<std::uint8_t>(extensions);
    b[16] = static_cast<std::uint8_t>(battery);
    b[17] = charging ? 0xAA : 0x00;
    b[18] = static_cast<std::uint8_t>(brightness);
    b.resize(length);
    return b;
  }
};

// Bytes of the B9 control frame.
enum B9Byte {
  B9_PROFILE = 3,
  B9_UNIT = 9,
  B9_HEAT = 10,
  B9_EXT = 12,
  B9_BRIGHT = 13,
  B9_OFFSET = 14
};

// A RigService on a virtual clock with a fake host bridge, a chooser model, memory
// preferences and a recording log; every announced patch is kept.
class RigServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { create(); }

  void create() {
    service = std::make_unique<RigService>(clock, bridge.table, chooser, prefs, log);
    service->setStateCallback([this](const RigStatePatch& p) { patches.push_back(p); });
  }
  RigService& svc() { return *service; }
  const RigState& state() { return service->getState(); }

  template <typename T>
  T run(Task<T> task) {
    return trovik::testing::runToCompletion(clock, std::move(task));
  }
  // Starts an operation that the test then drives with the clock and reports.
  template <typename T>
  Task<T> begin(Task<T> task) {
    task.start();
    return task;
  }

  // A manual connect in which the user picks DEV from the chooser.
  bool connectManually(DeviceType model = DeviceType::Switch2,
                       std::optional<std::string> name = "Switch 2") {
    Task<bool> t = svc().connect(model);
    t.start();
    clock.runDue();
    if (!chooser.isOpen()) return t.done() && t.result();
    bridge.advertise(DEV, name, -50);
    chooser.choose(DEV);
    clock.runDue();
    EXPECT_TRUE(t.done());
    return t.done() && t.result();
  }
  // A linked rig whose first status report has arrived.
  void linkWithSettings(const std::string& firmware = QA_FIRMWARE, A9 first = {}) {
    bridge.readValue = Bytes(firmware.begin(), firmware.end());
    ASSERT_TRUE(connectManually());
    report(first);
    bridge.calls.clear();
  }

  void notify(const Bytes& data, DeviceType model = DeviceType::Switch2) {
    const GattLayout& g = gattLayout(model);
    bridge.notify(DEV, g.frameService, g.notifyCharacteristic, data);
  }
  void report(const A9& a9) { notify(a9.bytes()); }

  std::vector<Bytes> frames(std::uint8_t opcode) const {
    std::vector<Bytes> out;
    for (const Bytes& f : bridge.writtenFrames())
      if (!f.empty() && f[0] == opcode) out.push_back(f);
    return out;
  }
  std::vector<std::int64_t> writeTimes() const {
    std::vector<std::int64_t> out;
    for (const auto& c : bridge.callsOf(ble::CMD_WRITE)) out.push_back(c.atMs);
    return out;
  }

  VirtualClock clock;
  FakeBleBridge bridge{clock};
  DeviceChooserModel chooser{clock};
  MemoryPreferenceStore prefs;
  RecordingLogger log;
  std::unique_ptr<RigService> service;
  std::vector<RigStatePatch> patches;
};

}  // namespace trovik::rig::testing
