/*
 * Works on broker addresses and ports purely as text, looking nothing up, and keeps the broker
 * settings in the preference store with the password apart in the secret store. The kind of an
 * address decides the TLS default that read() uses when no clear choice is stored. write() does no
 * checking of its own, so brokerHostProblem() and brokerPortProblem() have to run on a change
 * first. The marker preference ties the two stores together: password() asks the secret store only
 * when it is set, and write() keeps it in step.
 */
#include "app/settings/home_assistant_settings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace trovik::app {
namespace {

// The longest host name DNS allows in text form.
constexpr std::size_t MAX_HOST_CHARS = 253;

// The <cctype> functions are undefined for negative values other than EOF, so a char above 127 has
// to pass through unsigned char first; the two helpers below do the same.
bool isAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool isHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Letters, digits, '-' and '_' in dot-separated labels of at most 63, none starting or ending
// with '-'. IPv4 addresses pass as names made of digits.
bool isHostName(std::string_view host) {
  // Takes one label per round: "broker.local" gives "broker", then "local". A trailing or doubled
  // dot leaves an empty label, which fails.
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    if (!std::all_of(label.begin(), label.end(),
                     [](char c) { return isAlnum(c) || c == '-' || c == '_'; }))
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Hex groups and colons (an IPv4 tail allowed), with at least two colons.
bool isIpv6(std::string_view host) {
  // Two colons tell an IPv6 address from a name with a port: "::1" has two, "broker:1883" only
  // one.
  if (std::count(host.begin(), host.end(), ':') < 2) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

// "192.168.1.20:1883" or "broker.local:1883": a name with a port after one colon.
bool endsWithPort(std::string_view host) {
  // A second colon means IPv6, where a last group of digits, as in "::1", is no port.
  const std::size_t colon = host.find(':');
  if (colon == std::string_view::npos || host.find(':', colon + 1) != std::string_view::npos)
    return false;
  const std::string_view port = host.substr(colon + 1);
  return !port.empty() && std::all_of(port.begin(), port.end(), isDigit);
}

// The result is a view into the caller's text and must not outlive it. Text of blanks alone gives
// an empty view; without that early return, substr() would throw.
std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The four numbers of a dotted IPv4 address; none for anything else.
std::optional<std::array<int, 4>> ipv4Parts(std::string_view text) {
  std::array<int, 4> parts{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The fourth part runs to the end of the text instead of to a dot, so "1.2.3.4.5" leaves "4.5"
    // there and fails the digit test.
    const std::size_t dot = i + 1 < parts.size() ? text.find('.', start) : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view part = text.substr(start, dot - start);
    // Three digits at most keep std::stoi from overflowing; "256" gets past this test and is
    // stopped by the one below.
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit))
      return std::nullopt;
    parts[i] = std::stoi(std::string(part));
    if (parts[i] > 255) return std::nullopt;
    start = dot + 1;
  }
  return parts;
}

BrokerHostKind ipv4Kind(const std::array<int, 4>& a) {
  if (a[0] == 127) return BrokerHostKind::Loopback;
  if (a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
      (a[0] == 169 && a[1] == 254))
    return BrokerHostKind::Private;
  return BrokerHostKind::Public;
}

// Expects lower-case text. The unique-local and link-local prefixes count only when the first
// group has all four digits: "fd12::1" is Private, while "fd::1" stands for 00fd::1 and is Public.
BrokerHostKind ipv6Kind(std::string_view host) {
  if (host == "::1") return BrokerHostKind::Loopback;
  // An IPv4 address written as IPv6 ("::ffff:192.168.1.20").
  if (host.starts_with("::ffff:")) {
    if (const auto v4 = ipv4Parts(host.substr(7))) return ipv4Kind(*v4);
  }
  // fc00::/7 (unique local) and fe80::/10 (link-local).
  if (host.starts_with("fc") || host.starts_with("fd") || host.starts_with("fe8") ||
      host.starts_with("fe9") || host.starts_with("fea") || host.starts_with("feb"))
    return host.find(':') == 4 ? BrokerHostKind::Private : BrokerHostKind::Public;
  return BrokerHostKind::Public;
}

}  // namespace

// Judges " Broker.LOCAL " as "broker.local", so Private. Whatever matches no rule is Public,
// including empty or malformed text, which is why brokerTlsByDefault() tests for an empty address
// itself.
BrokerHostKind brokerHostKind(std::string_view text) {
  const std::string host = lowerCase(trimmed(text));
  if (isIpv6(host)) return ipv6Kind(host);
  if (const auto v4 = ipv4Parts(host)) return ipv4Kind(*v4);
  if (host == "localhost" || host.ends_with(".localhost")) return BrokerHostKind::Loopback;
  if (host.ends_with(".local") || host.ends_with(".home.arpa")) return BrokerHostKind::Private;
  return BrokerHostKind::Public;
}

std::optional<std::string> brokerHostProblem(std::string_view host) {
  host = trimmed(host);
  if (host.empty()) return "Enter the broker's address.";
  if (host.find("://") != std::string_view::npos)
    return "Enter the address without \"mqtt://\" in front.";
  if (endsWithPort(host)) return "Enter the port in its own box, not after the address.";
  if (host.size() > MAX_HOST_CHARS) return "The broker's address is too long.";
  if (!isHostName(host) && !isIpv6(host))
    return "Enter a host name or an IP address, such as homeassistant.local or 192.168.1.20.";
  return std::nullopt;
}

std::optional<std::string> brokerPortProblem(int port) {
  if (port < 1 || port > 65535) return "The port is a whole number from 1 to 65535.";
  return std::nullopt;
}

std::optional<int> parseBrokerPort(std::string_view text) {
  text = trimmed(text);
  // Five digits at most fit an int, so std::stoi cannot overflow; "70000" gets through here and
  // fails the range check below. A sign is not a digit and is refused.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit))
    return std::nullopt;
  const int port = std::stoi(std::string(text));
  if (brokerPortProblem(port)) return std::nullopt;
  return port;
}

BrokerSettings BrokerSettingsStore::read() const {
  BrokerSettings s;
  // Only exactly "1" counts as on; an absent or different value reads as off.
  s.enabled = prefs_.get(MQTT_ENABLED_KEY) == std::optional<std::string>("1");
  s.host = prefs_.get(MQTT_HOST_KEY).value_or("");
  if (const auto stored = prefs_.get(MQTT_PORT_KEY))
    s.port = parseBrokerPort(*stored).value_or(MQTT_DEFAULT_PORT);
  s.user = prefs_.get(MQTT_USER_KEY).value_or("");
  s.passwordSaved = prefs_.get(MQTT_PASSWORD_MARKER_KEY).has_value();
  const std::optional<std::string> tls = prefs_.get(MQTT_TLS_KEY);
  // "1" and "0" are the user's choice; anything else falls back to the address, so s.host must be
  // read before this. With nothing stored, "broker.local" gives off and "broker.example.com" on.
  s.tls = tls == "1" || (tls != "0" && brokerTlsByDefault(s.host));
  s.allowStart = prefs_.get(MQTT_ALLOW_START_KEY) == std::optional<std::string>("1");
  return s;
}

Task<std::optional<std::string>> BrokerSettingsStore::password() {
  if (!prefs_.get(MQTT_PASSWORD_MARKER_KEY)) co_return std::nullopt;
  SecretRead stored = co_await secrets_.read(MQTT_PASSWORD_SECRET_KEY);
  // A read that works but finds no password counts as a failure too, since the marker promised
  // one.
  if (!stored.ok() || !stored->has_value()) {
    log_.log("home assistant: the saved broker password could not be read");
    co_return std::nullopt;
  }
  // The first star unwraps the read's result, the second the optional inside it.
  co_return std::move(**stored);
}

Task<bool> BrokerSettingsStore::write(BrokerSettingsChange change) {
  if (change.password && change.password->empty()) {
    // The marker goes before the secret store answers, so password() gives nothing from here on,
    // even when the removal fails. That failure is only logged and the rest of the change is still
    // stored.
    prefs_.remove(MQTT_PASSWORD_MARKER_KEY);
    const bool removed = co_await secrets_.remove(MQTT_PASSWORD_SECRET_KEY);
    if (!removed) log_.log("home assistant: could not remove the saved broker password");
  } else if (change.password) {
    const bool written = co_await secrets_.write(MQTT_PASSWORD_SECRET_KEY, *change.password);
    if (!written) {
      log_.log("home assistant: could not store the broker password");
      co_return false;
    }
    // Set only after the secret store took the password, so a refused first password leaves no
    // marker behind.
    prefs_.set(MQTT_PASSWORD_MARKER_KEY, "1");
  }
  prefs_.set(MQTT_ENABLED_KEY, change.enabled ? "1" : "0");
  // Switching off leaves the stored address, port, user and TLS choice as they were, ready for
  // switching on again.
  if (!change.enabled) co_return true;
  prefs_.set(MQTT_HOST_KEY, trimmed(change.host));
  prefs_.set(MQTT_PORT_KEY, std::to_string(change.port));
  prefs_.set(MQTT_USER_KEY, change.user);
  // Always stores an explicit choice, so after a Save with the switch on the address no longer
  // decides TLS.
  prefs_.set(MQTT_TLS_KEY, change.tls ? "1" : "0");
  co_return true;
}

void BrokerSettingsStore::setAllowStart(bool allowed) {
  prefs_.set(MQTT_ALLOW_START_KEY, allowed ? "1" : "0");
}

}  // namespace trovik::app
