// The names' rules: sanitising, normalising what a store or an answer holds, looking a slot
// up and the cache key. Pure, so the readers of backend answers can use them alone.
#include <algorithm>
#include <utility>

#include "community/profile_names.h"

namespace trovik::community {
namespace {

// Decodes one UTF-8 sequence at `i`; none (and one byte skipped) for an invalid one.
std::optional<char32_t> nextCodePoint(const std::string& s, std::size_t& i) {
  // The cast matters because char may be signed, and a byte such as 0xC3 would then be negative in
  // the comparisons below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  // i + extra is the index of the last byte needed, so a sequence cut off by the end of the string
  // is refused before it is read.
  if (i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Skips the lead byte alone, so that a good character after it survives: 0xC3 followed by
      // "A" still yields "A".
      ++i;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (0xC0 0x80 decodes to 0, below the 0x80 that two bytes must reach),
  // surrogates and values above the Unicode range.
  if (cp < MIN_FOR[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// The inverse of nextCodePoint, without checks of its own, so it needs a valid code point. U+00E9
// becomes 0xC3 0xA9.
void append(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isControl(char32_t cp) {
  return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

// Embeddings, overrides and isolates could change the reading direction of text shown next to the
// name.
bool isDirectionFormat(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool isWhiteSpace(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

std::u32string trim(std::u32string s) {
  while (!s.empty() && s.front() == U' ') s.erase(s.begin());
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

}  // namespace

std::string sanitizeProfileName(const std::string& name) {
  std::u32string collapsed;
  for (std::size_t i = 0; i < name.size();) {
    const std::optional<char32_t> cp = nextCodePoint(name, i);
    if (!cp) continue;
    // White space is tested before controls because tab, line breaks and U+0085 are both: "a",
    // tab, "b" must become "a b", not "ab".
    if (isWhiteSpace(*cp)) {
      // A dropped character adds nothing, so spaces on both sides of one still merge into a single
      // space.
      if (collapsed.empty() || collapsed.back() != U' ') collapsed += U' ';
    } else if (!isControl(*cp) && !isDirectionFormat(*cp)) {
      collapsed += *cp;
    }
  }
  std::u32string kept = trim(std::move(collapsed));
  // The size counts code points, not bytes, so the cut cannot split a UTF-8 sequence.
  if (kept.size() > static_cast<std::size_t>(PROFILE_NAME_MAX)) kept.resize(PROFILE_NAME_MAX);
  // The cut may fall right after a space, which has to go as well.
  kept = trim(std::move(kept));
  std::string out;
  for (char32_t cp : kept) append(cp, out);
  return out;
}

// The result has five entries for any input: a short list is filled up with none, a long one is
// cut, and empty or non-string items become none. The names are not sanitised here.
ProfileNames normalizeProfileNames(const Json& value) {
  ProfileNames names(5);
  if (!value.is_array()) return names;
  for (std::size_t i = 0; i < 5 && i < value.size(); ++i)
    if (value[i].is_string() && !value[i].get<std::string>().empty())
      names[i] = value[i].get<std::string>();
  return names;
}

std::optional<std::string> profileNameFor(const ProfileNames& names, int slot) {
  // Slots count from 1. The size is tested too, because the list passed in may hold fewer than
  // five entries.
  if (slot < 1 || slot > 5 || static_cast<std::size_t>(slot) > names.size()) return std::nullopt;
  return names[static_cast<std::size_t>(slot - 1)];
}

// An out-of-range slot also gets the fallback, so 7 shows as "Profile 7".
std::string profileNameDisplay(const ProfileNames& names, int slot) {
  std::optional<std::string> name = profileNameFor(names, slot);
  return name ? *name : "Profile " + std::to_string(slot);
}

std::optional<std::string> profileNamesCacheKey(const std::string& deviceType,
                                                const std::string& serial,
                                                const std::string& name) {
  const auto trimmed = [](const std::string& s) {
    const auto first = s.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\n\r\f\v") - first + 1);
  };
  const std::string key = std::string(PROFILE_NAMES_CACHE_PREFIX) + deviceType;
  // The serial wins over the name. The marks keep equal texts apart: type "switch2" with serial
  // "42" ends in "switch2_s_42", with the name "42" in "switch2_n_42".
  if (std::string s = trimmed(serial); !s.empty()) return key + "_s_" + s;
  if (std::string n = trimmed(name); !n.empty()) return key + "_n_" + n;
  return std::nullopt;
}

}  // namespace trovik::community
