#pragma once

#include <string_view>

#include "app/page_contract_generated.h"

// The page's contract with the host, C++ side. Its names and argument specs are generated
// from the declaration in ui/src/contract/*.json, which the page reads too.
namespace trovik::app {

// The declared argument members of a command (none for an undeclared name).
inline std::vector<ArgSpec> pageArgs(std::string_view command) {
  for (auto& c : pageCommands())
    if (command == c.name) return std::move(c.args);
  return {};
}

}  // namespace trovik::app
