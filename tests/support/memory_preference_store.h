/*
 * Keeps preferences in a public map that tests can fill and inspect directly. A refused read looks
 * the same as an absent key, and a refused set or remove leaves the map as it was without telling
 * the caller.
 */
#pragma once

#include <map>

#include "core/preference_store.h"

namespace trovik::testing {

// Preferences in memory. refuseReads/refuseWrites act like a store that the platform blocks.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    if (refuseReads) return std::nullopt;
    // The map compares std::string keys, so the view is copied for the lookup.
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void set(std::string_view key, std::string_view value) override {
    if (!refuseWrites) values[std::string(key)] = std::string(value);
  }
  void remove(std::string_view key) override {
    if (!refuseWrites) values.erase(std::string(key));
  }

  std::map<std::string, std::string> values;
  bool refuseReads = false;
  bool refuseWrites = false;
};

}  // namespace trovik::testing
