// What the page sends reaches the host as text: for any page command, any argument text is
// decoded as the page bridge does (JSON, else the text itself as a JSON string), checked
// against the command's declared members, and read the way the commands read them, without
// exceptions or undefined behaviour. Arguments that pass the check have their declared types.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/page_contract.h"
#include "core/command_table.h"
#include "rig/curves.h"
#include "rig/rig_state_json.h"
#include "rig/share_code.h"

namespace {

using namespace trovik;

void check(bool condition) {
  if (!condition) std::abort();
}

// Reads one declared member with the getter a command uses for its type.
void readMember(const ArgSpec& spec, const Json& value) {
  if (spec.nullable && value.is_null()) return;
  switch (spec.type) {
    case ArgType::Text: {
      const std::string text = value.get<std::string>();
      (void)rig::decodeProfileShareCode(text);
      break;
    }
    case ArgType::UnsignedInteger:
      check(value.get<std::int64_t>() >= 0 || value.is_number_unsigned());
      (void)value.get<std::uint64_t>();
      break;
    case ArgType::Integer:
      (void)value.get<std::int64_t>();
      break;
    case ArgType::Number:
      (void)value.get<double>();
      break;
    case ArgType::Boolean:
      (void)value.get<bool>();
      break;
    case ArgType::List:
    case ArgType::Object:
    case ArgType::Any:
      // Curves arrive as lists of points; every structured member is tried as one.
      if (auto curve = rig::curveFromJson(value)) (void)rig::limitCurveSlopes(std::move(*curve));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<app::PageCommand> commands = app::pageCommands();
  if (size == 0 || commands.empty()) return 0;
  // The first byte picks the command; the rest is the argument text.
  const app::PageCommand& command = commands[data[0] % commands.size()];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Json args = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) args = text;
  if (!CommandTable::checkArgs(command.name, command.args, args).ok()) return 0;
  for (const ArgSpec& spec : command.args) readMember(spec, args.at(spec.name));
  return 0;
}
