#pragma once

#include <string_view>

namespace trovik {

// Diagnostic lines ("[BLE] could not read firmware version"). Never carries secrets.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(std::string_view line) = 0;
};

// Writes each line to standard error.
class StderrLogger final : public Logger {
 public:
  void log(std::string_view line) override;
};

}  // namespace trovik
