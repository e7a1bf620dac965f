#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The program's log on disk: lines are handed over at once and written by a thread of the
// file's own, so a slow or full disk never holds up the caller. The file is rotated by size:
// "trovik.log" grows to `maxBytes`, then becomes "trovik.log.1" (the older one is dropped).
// A folder or file that cannot be written is reported once through `complain`; after that,
// lines that cannot be written are dropped quietly (and counted).
namespace trovik::host {

struct LogFileOptions {
  std::filesystem::path folder;
  std::string name = "trovik.log";
  std::uintmax_t maxBytes = std::uintmax_t{1024} * 1024;
  std::size_t queueLimit = 4096;  // lines waiting for the disk; more are dropped and counted
};

class LogFile {
 public:
  explicit LogFile(LogFileOptions options, std::function<void(std::string_view)> complain);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  // Writes what is still waiting, then stops the thread.
  ~LogFile();

  // Queues one line (without its line break). Never waits for the disk.
  void write(std::string line);
  // Waits until every line queued so far has been written or dropped.
  void flush();

  std::filesystem::path path() const { return options_.folder / options_.name; }
  std::uint64_t dropped() const;

 private:
  void run();
  void writeBatch(std::deque<std::string>& batch);
  bool append(const std::string& text);
  void rotateIfFull(std::uintmax_t adding);
  void failed(const std::string& why);

  LogFileOptions options_;
  std::function<void(std::string_view)> complain_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<std::string> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  // Writer thread only.
  bool complained_ = false;
  std::thread thread_;
};

}  // namespace trovik::host
