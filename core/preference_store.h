#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trovik {

// The user's preferences: text values by text key. A store that refuses a read answers
// "absent"; a refused write is skipped (the store logs why). Callers never see an error.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::optional<std::string> get(std::string_view key) const = 0;
  virtual void set(std::string_view key, std::string_view value) = 0;
  virtual void remove(std::string_view key) = 0;
};

}  // namespace trovik
