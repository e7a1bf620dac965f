/*
 * Callers of `write` only append to a queue under the mutex; one writer thread swaps the whole
 * queue out and does the disk work unlocked. `queued_` counts lines handed in and `done_` lines
 * dealt with, written or not, and `flush` waits on these two counters. The destructor raises
 * `stopping_` and joins, and the thread leaves only once the queue is empty.
 */
#include "host/lib/log_file.h"

#include <fstream>
#include <system_error>

namespace trovik::host {

namespace fs = std::filesystem;

// The thread is the last member declared, so the mutex, queue and counters it uses exist before
// `run` starts.
LogFile::LogFile(LogFileOptions options, std::function<void(std::string_view)> complain)
    : options_(std::move(options)), complain_(std::move(complain)), thread_([this] { run(); }) {}

LogFile::~LogFile() {
  {
    // Without the lock, the flag could change between the writer's check and its sleep, and the
    // wake-up would be lost.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void LogFile::write(std::string line) {
  {
    const std::lock_guard lock(mutex_);
    ++queued_;
    if (queue_.size() >= options_.queueLimit) {
      ++dropped_;
      // A line dropped here never reaches the writer, so it counts as done at once; otherwise
      // `done_` could never catch up with `queued_`.
      ++done_;
      return;
    }
    queue_.push_back(std::move(line));
  }
  wake_.notify_one();
}

void LogFile::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_;
  drained_.wait(lock, [&] { return done_ >= target; });
}

std::uint64_t LogFile::dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void LogFile::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The condition also catches lines queued while the previous batch was being written, when
    // nobody was waiting for the notification.
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty() && stopping_) return;
    std::deque<std::string> batch;
    batch.swap(queue_);
    lock.unlock();
    writeBatch(batch);
    lock.lock();
    // A batch that failed to write counts too, so a broken disk doesn't leave `flush` waiting.
    done_ += batch.size();
    drained_.notify_all();
  }
}

void LogFile::writeBatch(std::deque<std::string>& batch) {
  std::string text;
  for (const std::string& line : batch) text.append(line).push_back('\n');
  rotateIfFull(text.size());
  if (append(text)) return;
  // `run` calls this with the mutex released, so taking it here can't deadlock.
  const std::lock_guard lock(mutex_);
  dropped_ += batch.size();
}

bool LogFile::append(const std::string& text) {
  std::error_code error;
  fs::create_directories(options_.folder, error);
  const bool fresh = !fs::exists(path(), error);
  std::ofstream out(path(), std::ios::app | std::ios::binary);
  if (!out) {
    failed("cannot open " + path().string());
    return false;
  }
  // The log tells what the user did and when: theirs to read, nobody else's.
  if (fresh) fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write, error);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    failed("cannot write " + path().string());
    return false;
  }
  return true;
}

// The full file becomes the one older file; what was older still is dropped.
void LogFile::rotateIfFull(std::uintmax_t adding) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path(), error);
  // With a limit of 1000 bytes, a 900-byte file takes 100 more but rotates before 101. An empty
  // file is never rotated, so a batch larger than the limit is still written whole.
  if (error || size + adding <= options_.maxBytes || size == 0) return;
  fs::path older = path();
  older += ".1";
  fs::rename(path(), older, error);
  if (error) failed("cannot rotate " + path().string() + ": " + error.message());
}

void LogFile::failed(const std::string& why) {
  if (complained_) return;
  complained_ = true;
  complain_("log file: " + why + "; logging to standard error only");
}

}  // namespace trovik::host
