// The memory one idle event stream holds: opens N streams (GET /events) to the local server in
// this process, each reading its first event (the realistic snapshot), and reports how much the
// process's resident memory and the kernel's slab memory grew, per stream.
// Usage: build/bin/bench_stream_memory [streams] [snapshot.json]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "host/local_server/local_control_server.h"

namespace {

// A line of a /proc file such as "VmRSS:  1234 kB", in kB.
long procKb(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

// A connected stream that has read its head and first event, then sits idle.
int openStream(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  const std::string get =
      "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[8192];
  while (got.find("\n\n", got.find("\r\n\r\n") + 4) == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return -1;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got.rfind("HTTP/1.1 200", 0) == 0 ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace trovik;
  const std::size_t streams = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  Json snapshot = Json::object();
  if (argc > 2) {
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    snapshot = Json::parse(text.str());
  }
  local::raiseDescriptorLimit(2 * streams + 64);  // both ends live in this process
  StderrLogger log;
  local::ServerOptions options;
  options.port = 0;
  options.maxStreams = streams + 16;  // and the warm-up streams
  local::LocalControlServer server(
      options, [](const std::string&, const Json&) {}, log);
  server.start();
  if (!server.waitUntilListening(std::chrono::seconds(10))) return 1;
  server.publishState(true, snapshot, "2026-12-18T00:00:00.000Z");

  // A few streams first, so that one-time allocations (thread arenas, buffers) are not counted.
  std::vector<int> fds;
  for (int i = 0; i < 16; ++i) fds.push_back(openStream(server.port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long rssBefore = procKb("/proc/self/status", "VmRSS");
  const long slabBefore = procKb("/proc/meminfo", "Slab");
  for (std::size_t i = 0; i < streams; ++i) {
    const int fd = openStream(server.port());
    if (fd < 0) {
      std::fprintf(stderr, "stream %zu failed to open\n", i);
      return 1;
    }
    fds.push_back(fd);
  }
  while (!server.streamsIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long rssAfter = procKb("/proc/self/status", "VmRSS");
  const long slabAfter = procKb("/proc/meminfo", "Slab");
  const auto perStream = [&](long before, long after) {
    return static_cast<double>(after - before) * 1024.0 / static_cast<double>(streams);
  };
  std::printf("%zu idle streams (first event %zu bytes)\n", streams,
              local::jsonText(snapshot).size());
  std::printf("program (resident): %.0f bytes per stream\n", perStream(rssBefore, rssAfter));
  std::printf(
      "kernel slab, both ends of each connection (whole machine, noisy): %.0f bytes per stream\n",
      perStream(slabBefore, slabAfter));
  for (int fd : fds) ::close(fd);
  server.stop();
  return 0;
}
