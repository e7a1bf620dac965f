#include "app/page_contract.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace trovik::app {
namespace {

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

nlohmann::json declared() {
  std::ifstream in(TROVIK_SOURCE_DIR "/ui/src/contract/page_contract.json");
  return nlohmann::json::parse(in);
}

TEST(PageContract, CommandsAndArgumentsMatchTheDeclarationThePageUses) {
  nlohmann::json fromHeader = nlohmann::json::object();
  for (const PageCommand& c : pageCommands()) {
    nlohmann::json args = nlohmann::json::object();
    for (const ArgSpec& a : c.args) args[a.name] = argTypeName(a.type);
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
  const nlohmann::json doc = declared();
  for (const auto& [name, _] : doc["events"].items()) fromFile.insert(name);
  EXPECT_EQ(fromHeader, fromFile);
}

}  // namespace
}  // namespace trovik::app
