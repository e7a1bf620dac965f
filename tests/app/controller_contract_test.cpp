/*
 * Keeps the C++ list of controller commands and events in step with the JSON declaration in the UI
 * sources, and checks that the listed commands are really registered. The first test turns both
 * sides into the same JSON shape and compares them whole, so an entry missing on either side
 * fails. The second builds a model only to fill a command table.
 */
#include "app/controller_contract.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/controller_model.h"
#include "tests/app/fake_controller_rig.h"
#include "tests/support/memory_preference_store.h"

namespace trovik::app {
namespace {

// Gives the wording used in the JSON file, such as "integer or null" for a nullable integer. An
// ArgType without an entry makes at() throw, so a new type has to be added here too.
std::string typeName(const ArgSpec& a) {
  static const std::map<ArgType, std::string> names{
      {ArgType::Text, "text"},       {ArgType::UnsignedInteger, "unsigned integer"},
      {ArgType::Integer, "integer"}, {ArgType::Number, "number"},
      {ArgType::Boolean, "boolean"}, {ArgType::List, "list"},
      {ArgType::Object, "object"},   {ArgType::Any, "any"}};
  return names.at(a.type) + (a.nullable ? " or null" : "");
}

// The path is joined at compile time from the source directory macro, so it does not depend on
// where the test runs. A missing file makes the parse throw.
nlohmann::json declared() {
  std::ifstream in(TROVIK_SOURCE_DIR "/ui/src/contract/controller.json");
  return nlohmann::json::parse(in);
}

TEST(ControllerContract, CommandsAndEventsMatchTheDeclarationThePageUses) {
  nlohmann::json fromHeader = nlohmann::json::object();
  for (const PageCommand& c : controllerCommands()) {
    nlohmann::json args = nlohmann::json::object();
    for (const ArgSpec& a : c.args) args[a.name] = typeName(a);
    fromHeader[c.name] = args;
  }
  // Held in a named variable because the items() loops below refer into it while they run.
  const nlohmann::json doc = declared();
  nlohmann::json fromFile = nlohmann::json::object();
  for (const auto& [name, c] : doc["commands"].items()) fromFile[name] = c["args"];
  EXPECT_EQ(fromHeader, fromFile);

  const auto events = controllerEvents();
  std::set<std::string> fromFileEvents;
  for (const auto& [name, _] : doc["events"].items()) fromFileEvents.insert(name);
  // Compared as sets, so the order of events does not matter.
  EXPECT_EQ(std::set<std::string>(events.begin(), events.end()), fromFileEvents);
}

TEST(ControllerContract, EveryDeclaredCommandIsRegisteredAndNoneClashesWithThePagesOwn) {
  VirtualClock clock;
  testing::MemoryPreferenceStore prefs;
  testing::FakeControllerRig rig{clock};
  HoldDurations holds{prefs, clock};
  CommandTable table;
  // Empty hooks are enough, since the commands are only looked up and never invoked.
  ControllerModel model{clock, rig, holds, table, {}};
  addControllerCommands(table, model);
  std::set<std::string> pageOwn;
  for (const PageCommand& c : pageCommands()) pageOwn.insert(c.name);
  for (const PageCommand& c : controllerCommands()) {
    EXPECT_TRUE(table.has(c.name)) << c.name;
    EXPECT_EQ(pageOwn.count(c.name), 0u) << c.name;
  }
}

}  // namespace
}  // namespace trovik::app
