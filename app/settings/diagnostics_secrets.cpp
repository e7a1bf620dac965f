#include "app/settings/diagnostics_secrets.h"

#include <algorithm>

#include "app/settings/home_assistant_settings.h"
#include "automation/local_bridge.h"
#include "community/accounts.h"
#include "community/session_vault.h"
#include "core/command_table.h"

namespace trovik::app {
namespace {

// The stored text, and its token members when it is a JSON object (the session is).
void addSession(const std::string& stored, std::vector<std::string>& out) {
  out.push_back(stored);
  const Json parsed = Json::parse(stored, nullptr, false);
  if (!parsed.is_object()) return;
  for (const auto& [key, value] : parsed.items())
    if (value.is_string() && key.find("token") != std::string::npos)
      out.push_back(value.get<std::string>());
}

// What a read found; a store that gave no answer yields nothing to take out by value (the
// shape rules still apply to what is written).
std::optional<std::string> found(SecretRead read) {
  if (!read) return std::nullopt;
  return std::move(*read);
}

}  // namespace

Task<std::vector<std::string>> knownSecrets(PreferenceStore& prefs, SecretStore& secrets) {
  std::vector<std::string> out;
  if (auto token = prefs.get(automation::LOCAL_TOKEN_KEY)) out.push_back(*token);
  SecretRead read = co_await secrets.read(community::SESSION_SECRET_KEY);
  const std::optional<std::string> session = found(std::move(read));
  if (session) addSession(*session, out);
  read = co_await secrets.read(community::RECOVERY_SECRET_KEY);
  const std::optional<std::string> code = found(std::move(read));
  if (code) {
    out.push_back(*code);
    std::string compact = *code;
    std::erase(compact, '-');
    out.push_back(compact);
  }
  read = co_await secrets.read(MQTT_PASSWORD_SECRET_KEY);
  const std::optional<std::string> password = found(std::move(read));
  if (password) out.push_back(*password);
  co_return out;
}

}  // namespace trovik::app
