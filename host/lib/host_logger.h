#pragma once

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "host/lib/log_file.h"

// The program's one logger: every line has its secrets taken out (redactSecrets), then goes
// to standard error and, with a time stamp, to the log file; the latest lines are also kept
// for the diagnostics a user can save. Safe to call from any thread.
namespace trovik::host {

class HostLogger final : public Logger {
 public:
  static constexpr std::size_t RECENT_LINES = 300;

  // `file` may be null (no log file); `err` is where standard error's lines go.
  HostLogger(LogFile* file, std::FILE* err);

  void log(std::string_view line) override;
  // The latest lines as written to the file, oldest first.
  std::vector<std::string> recentLines() const;

 private:
  LogFile* file_;
  std::FILE* err_;
  mutable std::mutex mutex_;
  std::deque<std::string> recent_;
};

// "2026-12-18T09:21:04.512Z": the wall clock in UTC, to the millisecond.
std::string logTimeStamp();

}  // namespace trovik::host
