/*
 * Holds the host commands by name and passes host events to listeners. A call goes through
 * invoke(), which looks up the name, checks the arguments against the declared list and only then
 * awaits the handler. Named and catch-all listeners share one list, which is what keeps their
 * common registration order; a named one filters out other events itself.
 */
#include "core/command_table.h"

namespace trovik {
namespace {

bool hasType(const Json& v, ArgType type) {
  switch (type) {
    case ArgType::Text:
      return v.is_string();
    case ArgType::UnsignedInteger:
      // A non-negative integer may be held as signed when it was built from a signed C++ value, so
      // 5 passes in either form and -1 fails.
      return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    case ArgType::Integer:
      // Also true for unsigned values, but not for 1.0, which JSON holds as a floating-point
      // number.
      return v.is_number_integer();
    case ArgType::Number:
      return v.is_number();
    case ArgType::Boolean:
      return v.is_boolean();
    case ArgType::List:
      return v.is_array();
    case ArgType::Object:
      return v.is_object();
    case ArgType::Any:
      return true;
  }
  return false;
}

const char* typeName(ArgType type) {
  switch (type) {
    case ArgType::Text:
      return "a string";
    case ArgType::UnsignedInteger:
      return "an unsigned integer";
    case ArgType::Integer:
      return "an integer";
    case ArgType::Number:
      return "a number";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::List:
      return "a sequence";
    case ArgType::Object:
      return "a map";
    case ArgType::Any:
      return "any value";
  }
  return "?";
}

std::string argError(const std::string& command, const std::string& member,
                     const std::string& reason) {
  return "invalid args `" + member + "` for command `" + command + "`: " + reason;
}

}  // namespace

// Adding a name again replaces its earlier arguments and handler.
void CommandTable::add(std::string name, std::vector<ArgSpec> args, CommandHandler handler) {
  commands_[std::move(name)] = Command{std::move(args), std::move(handler)};
}

Result<void> CommandTable::checkArgs(const std::string& command, const std::vector<ArgSpec>& specs,
                                     const Json& args) {
  // Null stands for "no arguments" only when the command declares none; the loop below then has
  // nothing to look up.
  if (!args.is_object() && !(args.is_null() && specs.empty()))
    return fail(argError(command, "args", "expected a map"));
  // The first failing member in declared order gives the error. Members that were not declared are
  // ignored, so they reach the handler unchecked.
  for (const ArgSpec& spec : specs) {
    auto it = args.find(spec.name);
    if (it == args.end()) return fail(argError(command, spec.name, "missing required key"));
    // Must come before the type check, since null would fail it for every type but Any.
    if (spec.nullable && it->is_null()) continue;
    if (!hasType(*it, spec.type))
      return fail(argError(command, spec.name, std::string("expected ") + typeName(spec.type)));
  }
  return {};
}

Task<CommandResult> CommandTable::invoke(std::string name, Json args) {
  auto it = commands_.find(name);
  if (it == commands_.end()) co_return fail("command " + name + " not found");
  if (auto checked = checkArgs(name, it->second.args, args); !checked)
    co_return fail(checked.error());
  // Copy the handler: the command runs across suspensions and the table may change meanwhile.
  CommandHandler handler = it->second.handler;
  co_return co_await handler(std::move(args));
}

Subscription CommandTable::listen(std::string event, EventHandler handler) {
  // The wrapper owns its copy of the name and handler, so both live as long as the list entry.
  return listeners_.add([event = std::move(event), handler = std::move(handler)](
                            const std::string& name, const Json& payload) {
    if (name == event) handler(payload);
  });
}

Subscription CommandTable::listenAll(AnyEventHandler handler) {
  return listeners_.add(std::move(handler));
}

// Listeners run before this returns, on the caller's thread.
void CommandTable::emit(const std::string& event, const Json& payload) {
  listeners_.notify(event, payload);
}

}  // namespace trovik
