#pragma once

#include <optional>
#include <string>

#include "community/backend.h"
#include "community/backend_settings.h"

namespace trovik::community {

// The realtime service's WebSocket address: the base URL with ws/wss, the anonymous key and
// Phoenix protocol 1.0.0 (messages as JSON objects).
std::string realtimeSocketUrl(const BackendSettings& settings);

// One Phoenix message as the server sends it; a null ref reads as "".
struct PhoenixMessage {
  std::string topic;
  std::string event;
  Json payload;
  std::string ref;
};

// A client message; an empty joinRef is left out (heartbeats).
std::string encodePhoenix(const std::string& topic, const std::string& event, const Json& payload,
                          const std::string& ref, const std::string& joinRef);
std::optional<PhoenixMessage> decodePhoenix(const std::string& text);

// The phx_join payload of a channel: broadcast and presence settings, the INSERT feed it
// asks for (if any) and the token the server checks row access with.
Json joinPayload(const ChannelSpec& spec, const std::string& accessToken);

}  // namespace trovik::community
