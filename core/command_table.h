#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/host_commands.h"
#include "core/listener_list.h"

namespace trovik {

// The JSON type a command argument must have.
enum class ArgType { Text, UnsignedInteger, Integer, Number, Boolean, List, Object, Any };

struct ArgSpec {
  std::string name;
  ArgType type;
  bool nullable = false;  // null is accepted in place of the type (the member must still be there)
};

using CommandHandler = std::function<Task<CommandResult>(Json args)>;
using AnyEventHandler = std::function<void(const std::string& event, const Json& payload)>;

// The registry of host commands and the sink of host events. A call whose arguments miss a
// declared member or carry it with the wrong type fails with the argument error before the
// command runs; an unknown name is refused. Events go to every listener of that name and to
// every listener of all events (the page bridge), in registration order.
class CommandTable final : public HostCommands {
 public:
  void add(std::string name, std::vector<ArgSpec> args, CommandHandler handler);
  bool has(const std::string& name) const { return commands_.count(name) != 0; }

  Task<CommandResult> invoke(std::string name, Json args) override;
  Subscription listen(std::string event, EventHandler handler) override;
  Subscription listenAll(AnyEventHandler handler);
  void emit(const std::string& event, const Json& payload);

  // Checks args against the declared members; the error is the argument-error text.
  static Result<void> checkArgs(const std::string& command, const std::vector<ArgSpec>& specs,
                                const Json& args);

 private:
  struct Command {
    std::vector<ArgSpec> args;
    CommandHandler handler;
  };

  std::map<std::string, Command> commands_;
  ListenerList<void(const std::string& event, const Json& payload)> listeners_;
};

}  // namespace trovik
