/*
 * Redaction comes first in `log`, so standard error, the kept lines and the file all get the same
 * cleaned text. The mutex covers only the deque, so nobody holds it while printing or queueing for
 * the disk.
 */
#include "host/lib/host_logger.h"

#include <chrono>
#include <ctime>

#include "core/redact.h"

namespace trovik::host {

HostLogger::HostLogger(LogFile* file, std::FILE* err) : file_(file), err_(err) {}

void HostLogger::log(std::string_view line) {
  const std::string clean = redactSecrets(line);
  std::fprintf(err_, "%s\n", clean.c_str());
  std::string stamped = logTimeStamp() + " " + clean;
  {
    const std::lock_guard lock(mutex_);
    recent_.push_back(stamped);
    if (recent_.size() > RECENT_LINES) recent_.pop_front();
  }
  if (file_ != nullptr) file_->write(std::move(stamped));
}

std::vector<std::string> HostLogger::recentLines() const {
  const std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

std::string logTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm utc{};
  // gmtime_r fills the caller's struct; gmtime's shared buffer could be overwritten by another
  // logging thread.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis.count()));
  return text;
}

}  // namespace trovik::host
