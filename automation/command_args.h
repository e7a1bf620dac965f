#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/host_commands.h"
#include "core/result.h"

namespace trovik::automation {

// A refusal whose text goes back to the sender unchanged; or, `unexpected`, the exception
// that ended a command (a bug), which the sender never sees as such.
struct CommandError {
  std::string message;
  bool unexpected = false;
  bool operator==(const CommandError&) const = default;
};

// How the task machinery turns an exception that ended a command into its error.
inline CommandError taskError(std::type_identity<CommandError>, std::string what) {
  return {std::move(what), true};
}

template <typename T>
using Checked = Result<T, CommandError>;

inline Failure<CommandError> refuse(std::string message) {
  return {{std::move(message)}};
}

// A JSON number without a fractional part within min..max (420.0 counts as 420; 420.5 and the
// text "420" do not); otherwise "{name} must be a whole number from {min} to {max}".
Checked<int> requireWholeNumber(const Json* value, int min, int max, std::string_view name);
// An absent or null `profile` gives none; otherwise a whole number from 1 to 5.
Checked<std::optional<int>> optionalProfile(const Json& args);
// Lower case with everything but a–z and 0–9 dropped: "Deck The Halls" → "deckthehalls".
std::string normalizeName(std::string_view text);
// The member `name` of an object, or nullptr.
const Json* member(const Json& object, const char* name);
// A JSON value as a script's template text would show it: "420" for 420 and 420.0, texts
// without quotes.
std::string shownText(const Json* value);

}  // namespace trovik::automation
