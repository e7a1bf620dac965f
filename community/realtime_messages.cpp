/*
 * Translates between the client's data and the JSON text that travels over the realtime socket.
 * realtimeSocketUrl() gives the address to open, encodePhoenix() wraps payloads such as the one
 * from joinPayload(), and decodePhoenix() reads what comes back. No state is kept between calls.
 */
#include "community/realtime_messages.h"

#include "community/backend_http.h"
#include "community/url_encoding.h"

namespace trovik::community {

std::string realtimeSocketUrl(const BackendSettings& settings) {
  std::string url = rootUrl(settings);
  if (url.rfind("https://", 0) == 0) {
    url.replace(0, 5, "wss");
  } else if (url.rfind("http://", 0) == 0) {
    url.replace(0, 4, "ws");
  }
  return url + "/realtime/v1/websocket?apikey=" + percentEncode(settings.anonKey) + "&vsn=1.0.0";
}

std::string encodePhoenix(const std::string& topic, const std::string& event, const Json& payload,
                          const std::string& ref, const std::string& joinRef) {
  Json message = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
  if (!joinRef.empty()) message["join_ref"] = joinRef;
  return message.dump();
}

std::optional<PhoenixMessage> decodePhoenix(const std::string& text) {
  // Parsing without exceptions: broken text gives a discarded value, which is no object and so
  // ends as none.
  const Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto topic = message.find("topic");
  const auto event = message.find("event");
  if (topic == message.end() || !topic->is_string() || event == message.end() ||
      !event->is_string())
    return std::nullopt;
  PhoenixMessage out{topic->get<std::string>(), event->get<std::string>(), Json::object(), ""};
  if (const auto payload = message.find("payload"); payload != message.end())
    out.payload = *payload;
  // A ref that is not text, null or a number, leaves the "" set above.
  if (const auto ref = message.find("ref"); ref != message.end() && ref->is_string())
    out.ref = ref->get<std::string>();
  return out;
}

Json joinPayload(const ChannelSpec& spec, const std::string& accessToken) {
  Json changes = Json::array();
  // Without a table the list stays empty and the join asks for no rows.
  if (!spec.insertTable.empty()) {
    Json change = {{"event", "INSERT"}, {"schema", "public"}, {"table", spec.insertTable}};
    if (!spec.insertFilter.empty()) change["filter"] = spec.insertFilter;
    changes.push_back(change);
  }
  const Json config = {{"broadcast", {{"self", spec.broadcastSelf}, {"ack", false}}},
                       {"presence", {{"enabled", false}, {"key", ""}}},
                       {"postgres_changes", changes},
                       {"private", false}};
  return {{"config", config}, {"access_token", accessToken}};
}

}  // namespace trovik::community
