/*
 * Runs the log file against real folders: rotation by size, folders that cannot be written, and a
 * queue that is full. Lines go in through `write` and are on disk after `flush`, so the tests
 * flush before they look at files or counters. Problems with the log come back through the
 * callback given to the constructor. The logger tests add the time stamp and redaction on top, and
 * the last test covers the choice of folder.
 */
#include "host/lib/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "host/lib/host_logger.h"
#include "host/lib/log_folder.h"

namespace trovik::host {
namespace {

namespace fs = std::filesystem;

// A folder name unique to this process and to each use. The folder itself is not created here, so
// a test that needs it beforehand must make it.
struct TempFolder {
  fs::path path = fs::temp_directory_path() /
                  ("trovik-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  static inline int counter = 0;
  ~TempFolder() {
    std::error_code e;
    // The owner's rights come back first, because a test may have taken away write access and the
    // removal would then fail. The error-code overloads keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, e);
    fs::remove_all(path, e);
  }
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogFile, RotatesBySizeKeepingOneOlderFile) {
  TempFolder folder;
  std::vector<std::string> complaints;
  {
    LogFile file({.folder = folder.path, .maxBytes = 1000},
                 [&](std::string_view l) { complaints.emplace_back(l); });
    // A line is at least 46 characters, so 100 of them make over 4,600 bytes. With a limit of
    // 1,000 that forces several rotations, enough for a second older file to appear if it were
    // kept.
    for (int i = 0; i < 100; ++i) {
      file.write("line " + std::to_string(i) + std::string(40, '.'));
      file.flush();  // one line per batch, so the sizes are checked line by line
    }
  }
  EXPECT_TRUE(complaints.empty());
  const fs::path current = folder.path / "trovik.log";
  const fs::path older = folder.path / "trovik.log.1";
  ASSERT_TRUE(fs::exists(current));
  ASSERT_TRUE(fs::exists(older));
  EXPECT_FALSE(fs::exists(folder.path / "trovik.log.2"));
  EXPECT_LE(fs::file_size(current), 1000u);
  EXPECT_LE(fs::file_size(older), 1000u);
  // The newest line is last in the current file; the older file ends where it begins.
  const std::string text = readAll(current);
  EXPECT_NE(text.find("line 99."), std::string::npos);
  EXPECT_EQ(text.find("line 0."), std::string::npos);
  const std::string before = readAll(older);
  const int lastOlder = std::stoi(before.substr(before.rfind("line ") + 5));
  EXPECT_EQ(text.find("line " + std::to_string(lastOlder + 1) + "."), 0u);
  EXPECT_EQ(fs::status(current).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(LogFile, AFolderThatCannotBeWrittenCostsOneComplaintAndNothingElse) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder folder;
  fs::create_directories(folder.path);
  // Read and execute let the folder be entered and listed, but no file can be created in it.
  fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
  std::vector<std::string> complaints;
  LogFile file({.folder = folder.path}, [&](std::string_view l) { complaints.emplace_back(l); });
  for (int i = 0; i < 5; ++i) {
    file.write("line");
    file.flush();
  }
  ASSERT_EQ(complaints.size(), 1u);
  EXPECT_NE(complaints[0].find("log file: cannot open"), std::string::npos);
  // Every line that could not be written is counted, although the complaint came just once.
  EXPECT_EQ(file.dropped(), 5u);
}

TEST(LogFile, ALineWithoutAFolderAtAllIsDroppedQuietlyAfterOneComplaint) {
  std::vector<std::string> complaints;
  // No folder can be created under /proc, not even by root, so this case needs no skip.
  LogFile file({.folder = "/proc/self/no-such-folder"},
               [&](std::string_view l) { complaints.emplace_back(l); });
  file.write("a");
  file.write("b");
  file.flush();
  EXPECT_EQ(complaints.size(), 1u);
}

TEST(LogFile, TheQueueIsBoundedAndCountsWhatItDrops) {
  TempFolder folder;
  // With a limit of 0 even the first line finds the queue full, which tests the bound without
  // racing the writing.
  LogFile file({.folder = folder.path, .queueLimit = 0}, [](std::string_view) {});
  file.write("never queued");
  file.flush();
  EXPECT_EQ(file.dropped(), 1u);
}

TEST(HostLogger, WritesTheRedactedLineWithATimeStampToTheFileAndKeepsTheLatest) {
  TempFolder folder;
  std::FILE* err = std::tmpfile();
  {
    LogFile file({.folder = folder.path}, [](std::string_view) {});
    HostLogger log(&file, err);
    log.log("remote: key trv_AbCdEfGhJkMnPqRsTuVwXyZ23456789abc made");
    // Together with the key line this logs RECENT_LINES + 6 lines, so the oldest six must have
    // been pushed out.
    for (std::size_t i = 0; i < HostLogger::RECENT_LINES + 5; ++i) log.log("tick");
    const std::vector<std::string> recent = log.recentLines();
    EXPECT_EQ(recent.size(), HostLogger::RECENT_LINES);
    file.flush();
  }
  const std::string text = readAll(folder.path / "trovik.log");
  EXPECT_EQ(text.find("AbCdEf"), std::string::npos);
  const std::regex first(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z remote: key trv_\[redacted\] made\n)");
  EXPECT_TRUE(std::regex_search(text, first)) << text.substr(0, 120);
  // A stream has to be repositioned between writing and reading. The line expected here is
  // redacted as well, but has no time stamp, unlike the one in the file.
  std::rewind(err);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "remote: key trv_[redacted] made\n");
  std::fclose(err);
}

TEST(LogFolder, FollowsXdgStateHomeOrFallsBackToLocalState) {
  // A trailing slash does not double the separator. Unset, empty and relative values all lead to
  // the folder under the home directory.
  EXPECT_EQ(stateFolder("/x/state/", "/home/u", "com.t.app"), "/x/state/com.t.app");
  EXPECT_EQ(stateFolder(nullptr, "/home/u", "com.t.app"), "/home/u/.local/state/com.t.app");
  EXPECT_EQ(stateFolder("", "/home/u", "com.t.app"), "/home/u/.local/state/com.t.app");
  EXPECT_EQ(stateFolder("relative", "/home/u", "com.t.app"), "/home/u/.local/state/com.t.app");
}

}  // namespace
}  // namespace trovik::host
