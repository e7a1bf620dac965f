// Serves the local control API on a port with a realistic published snapshot, and answers
// every command at once with {ok: true}, so the HTTP side can be measured alone.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/log.h"
#include "host/local_server/local_control_server.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
}

int main(int argc, char** argv) {
  using namespace trovik;
  const int port = argc > 1 ? std::atoi(argv[1]) : 8787;
  const std::string snapshotPath = argc > 2 ? argv[2] : "";
  StderrLogger log;
  local::ServerOptions options;
  options.port = static_cast<std::uint16_t>(port);
  local::LocalControlServer* serverPtr = nullptr;
  local::LocalControlServer server(
      options,
      [&serverPtr](const std::string&, const Json& payload) {
        serverPtr->commandResult(payload["id"].get<std::string>(), Json{{"ok", true}});
      },
      log);
  serverPtr = &server;
  Json snapshot = Json::object();
  if (!snapshotPath.empty()) {
    if (FILE* f = std::fopen(snapshotPath.c_str(), "rb")) {
      std::string text;
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
      snapshot = Json::parse(text);
    }
  }
  server.configure("ltv_bench");
  server.start();
  if (!server.waitUntilListening(std::chrono::seconds(10))) return 1;
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  std::signal(SIGINT, [](int) { stopRequested = 1; });
  std::printf("listening on %d\n", server.port());
  std::fflush(stdout);
  // Republish every 250 ms, as the running program does, so the state stays online.
  while (!stopRequested) {
    server.publishState(true, snapshot, "2026-12-15T00:00:00.000Z");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return 0;
}
