/*
 * Replaces secrets in a log line with a marker, using patterns for their usual shapes and, in the
 * second overload, values the caller knows. Known values go first, then the pattern rules run one
 * after another, each on the result of the one before. The order of the table is therefore part of
 * its behaviour.
 */
#include "core/redact.h"

#include <array>
#include <regex>

namespace trovik {
namespace {

// In a replacement, $1 puts back the captured field name and separator: "password=hunter22"
// becomes "password=[redacted]".
struct Rule {
  std::regex pattern;
  std::string replacement;
};

const std::array<Rule, 7>& rules() {
  using std::regex_constants::ECMAScript;
  using std::regex_constants::icase;
  // Static, so the patterns are compiled once, on the first call, and not for each line.
  static const std::array<Rule, 7> table{{
      // Fields first, so "refresh_token":"eyJ…" keeps its name and loses only its value.
      {std::regex(
           R"re(((?:access_token|refresh_token|token|password|passwd|secret|apikey|api_key|recovery_code|recoveryCode)"?\s*[:=]\s*"?)[^"\s&,;}]+)re",
           ECMAScript | icase),
       "$1[redacted]"},
      {std::regex(R"(\b(bearer\s+)[A-Za-z0-9._~+/=-]+)", ECMAScript | icase), "$1[redacted]"},
      {std::regex(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"), "[redacted]"},
      {std::regex(R"(\btrv_[A-Za-z0-9]+)"), "trv_[redacted]"},
      {std::regex(R"(\bltv_[A-Za-z0-9]+)"), "ltv_[redacted]"},
      {std::regex(R"(\b[2-9a-hjkmnp-z]{5}(?:-[2-9a-hjkmnp-z]{5}){3}\b)", ECMAScript | icase),
       "[redacted]"},
      {std::regex(R"(\b[2-9A-HJKMNP-Z]{20}\b)"), "[redacted]"},
  }};
  return table;
}

void replaceAll(std::string& text, std::string_view what) {
  // The search goes on behind the inserted marker, so a value that occurs within the marker cannot
  // be replaced endlessly. The text searched for must not be empty, which the caller's length
  // limit ensures.
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + REDACTED.size()))
    text.replace(at, what.size(), REDACTED);
}

}  // namespace

std::string redactSecrets(std::string_view line) {
  std::string out(line);
  for (const Rule& rule : rules()) out = std::regex_replace(out, rule.pattern, rule.replacement);
  return out;
}

// Known values shorter than six characters are skipped here, as replacing them could blot out
// ordinary words; the patterns still apply to them.
std::string redactSecrets(std::string_view line, const std::vector<std::string>& known) {
  std::string out(line);
  // Known values before the shapes: a shape rule could cut a known value in two.
  for (const std::string& secret : known)
    if (secret.size() >= 6) replaceAll(out, secret);
  return redactSecrets(out);
}

}  // namespace trovik
