/*
 * Makes, tidies and checks recovery codes and derives the account's address from one. Typed text
 * goes through symbolsOf(), and grouped() puts the hyphens in. compactRecoveryCode() removes
 * hyphens only, so pseudoEmailFor() needs an already normalised code: a stray space would give
 * another address.
 */
#include "community/recovery_code.h"

#include <array>
#include <cctype>

#include "community/sha256.h"

namespace trovik::community {
namespace {

constexpr std::size_t GROUP = 5;
// 31 × 8: bytes from here up would make the first symbols likelier than the rest.
constexpr unsigned REJECT_FROM = 248;

std::string grouped(std::string_view symbols) {
  std::string out;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    // Twenty symbols get hyphens before indexes 5, 10 and 15, with none at either end.
    if (i > 0 && i % GROUP == 0) out += '-';
    out += symbols[i];
  }
  return out;
}

std::string symbolsOf(std::string_view text) {
  std::string symbols;
  for (char c : text) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (RECOVERY_ALPHABET.find(upper) == std::string_view::npos) continue;
    symbols += upper;
    // Further symbols are ignored, so isValidRecoveryCode() also accepts longer input.
    if (symbols.size() == RECOVERY_CODE_LENGTH) break;
  }
  return symbols;
}

}  // namespace

std::string generateRecoveryCode(RandomSource& random) {
  std::string symbols;
  while (symbols.size() < RECOVERY_CODE_LENGTH) {
    std::array<std::uint8_t, 1> byte{};
    random.fill(byte);
    // Byte 250 is drawn again; byte 40 gives 40 % 31 = 9, the symbol 'B'.
    if (byte[0] >= REJECT_FROM) continue;
    symbols += RECOVERY_ALPHABET[byte[0] % RECOVERY_ALPHABET.size()];
  }
  return grouped(symbols);
}

std::string normalizeRecoveryCode(std::string_view text) {
  return grouped(symbolsOf(text));
}

bool isValidRecoveryCode(std::string_view text) {
  return symbolsOf(text).size() == RECOVERY_CODE_LENGTH;
}

std::string compactRecoveryCode(std::string_view code) {
  std::string out;
  for (char c : code)
    if (c != '-') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string pseudoEmailFor(std::string_view code, std::string_view domain) {
  const std::string digest = sha256Hex(std::string(PSEUDO_MAIL_SALT) + compactRecoveryCode(code));
  return "u" + digest.substr(0, 31) + "@" + std::string(domain);
}

}  // namespace trovik::community
