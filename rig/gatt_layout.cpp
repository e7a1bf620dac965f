/*
 * Holds one table of UUIDs per rig model. The tables are built once, on first use, and live until
 * the program ends, so callers may keep the returned reference. Types other than SwitchGo get the
 * first table.
 */
#include "rig/gatt_layout.h"

namespace trovik::rig {

const GattLayout& gattLayout(DeviceType type) {
  static const GattLayout switch2{
      "0000fee7-0000-1000-8000-00805f9b34fb",
      "0000fee7-0000-1000-8000-00805f9b34fb",
      "0000fec1-0000-1000-8000-00805f9b34fb",
      "0000fec2-0000-1000-8000-00805f9b34fb",
  };
  // The Switch Go carries its frames on a serial-over-BLE service.
  static const GattLayout switchGo{
      "000055e4-0000-1000-8000-00805f9b34fb",
      "55535343-fe7d-4ae5-8fa9-9fafd205e455",
      "49535343-8841-43f4-a8d4-ecbe34729bb3",
      "49535343-1e4d-4bd9-ba61-23c647249616",
  };
  return type == DeviceType::SwitchGo ? switchGo : switch2;
}

}  // namespace trovik::rig
