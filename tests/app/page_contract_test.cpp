/*
 * Keeps the C++ list of page commands and events equal to the JSON declarations under the page's
 * source tree. Both sides are turned into the same plain shape, a JSON object or a set of names,
 * and compared whole, so a missing, extra or changed entry on either side fails. A last test
 * checks which of these commands the application model registers.
 */
#include "app/page_contract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/app/shell/app_model_fixture.h"

namespace trovik::app {
namespace {

// These words are compared with the argument types written in the declarations, so both must be
// spelled alike.
const char* argTypeName(ArgType t) {
  switch (t) {
    case ArgType::Text:
      return "text";
    case ArgType::UnsignedInteger:
      return "unsigned integer";
    case ArgType::Integer:
      return "integer";
    case ArgType::Number:
      return "number";
    case ArgType::Boolean:
      return "boolean";
    case ArgType::List:
      return "list";
    case ArgType::Object:
      return "object";
    case ArgType::Any:
      return "any";
  }
  return "?";
}

// Every declaration file merged, as the page reads them.
nlohmann::json declared() {
  // Both sections start as empty objects, so the tests can index a const copy even if no
  // declaration has one of them.
  nlohmann::json all = {{"commands", nlohmann::json::object()},
                        {"events", nlohmann::json::object()}};
  for (const auto& entry :
       std::filesystem::directory_iterator(TROVIK_SOURCE_DIR "/ui/src/contract")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const nlohmann::json doc = nlohmann::json::parse(in);
    all["commands"].update(doc.value("commands", nlohmann::json::object()));
    all["events"].update(doc.value("events", nlohmann::json::object()));
  }
  return all;
}

TEST(PageContract, CommandsAndArgumentsMatchTheDeclarationThePageUses) {
  nlohmann::json fromHeader = nlohmann::json::object();
  for (const PageCommand& c : pageCommands()) {
    nlohmann::json args = nlohmann::json::object();
    // A nullable argument gets a question mark after its type: nullable text becomes "text?".
    for (const ArgSpec& a : c.args)
      args[a.name] = std::string(argTypeName(a.type)) + (a.nullable ? "?" : "");
    fromHeader[c.name] = args;
  }
  nlohmann::json fromFile = nlohmann::json::object();
  const nlohmann::json doc = declared();
  for (const auto& [name, c] : doc["commands"].items()) fromFile[name] = c["args"];
  EXPECT_EQ(fromHeader, fromFile);
}

TEST(PageContract, EventsMatchTheDeclarationThePageUses) {
  const std::vector<const char*> events = pageEvents();
  const std::set<std::string> fromHeader(events.begin(), events.end());
  std::set<std::string> fromFile;
  // Held in a named variable because items() refers to the document, which has to live through the
  // loop.
  const nlohmann::json doc = declared();
  for (const auto& [name, _] : doc["events"].items()) fromFile.insert(name);
  EXPECT_EQ(fromHeader, fromFile);
}

TEST(PageContract, TheApplicationModelServesEveryDeclaredCommandButTheHostsOwn) {
  const std::set<std::string> host{CMD_OPENER_OPEN, CMD_PROCESS_RESTART, CMD_TIP_OPEN,
                                   CMD_DIAGNOSTICS_SAVE, CMD_DIAGNOSTICS_OPEN_LOG_FOLDER};
  AppModelFixture f;
  // The two sides must differ: a command is either in the model's table or in the host set. One
  // found in both, or in neither, fails.
  for (const PageCommand& c : pageCommands())
    EXPECT_NE(f.ble.table.has(c.name), host.count(c.name) != 0) << c.name;
}

}  // namespace
}  // namespace trovik::app
