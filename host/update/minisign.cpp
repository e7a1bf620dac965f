/*
 * Turns minisign key and signature texts into fixed-size fields and checks data against them. Both
 * parsers first unwrap a file that was base64-encoded as a whole, then split it into trimmed lines
 * and decode those that carry binary data. verifyMinisign() takes both results, compares their key
 * ids and checks two signatures with the same key: one over the data or its hash, the other over
 * the first signature and the trusted comment.
 */
#include "host/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace trovik::host::update {
namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment:";
constexpr std::string_view TRUSTED = "trusted comment: ";

// Decodes only if the whole text is base64: libsodium stops at the first character it cannot use,
// and `end` then falls short of the text's end. The buffer is sized with room to spare, so 56
// characters get 45 bytes for the 42 they decode to.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The views point into `text`, which must outlive them. Blank lines are dropped, so an index
// counts only lines with content.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const auto line = trimmed(text.substr(0, nl));
    if (!line.empty()) out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// The file's own text: settings and manifests carry the whole file base64-encoded.
std::string fileText(std::string_view text) {
  // A bare key line has no such comment, either as it stands or decoded, so it falls through to
  // the end unchanged.
  if (text.find(UNTRUSTED) != std::string_view::npos) return std::string(text);
  const auto decoded = fromBase64(trimmed(text));
  if (decoded && std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size())
                         .find(UNTRUSTED) != std::string_view::npos)
    return {decoded->begin(), decoded->end()};
  return std::string(text);
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool sodiumReady() {
  // sodium_init() returns 1 when the library was already started, so only a negative result is a
  // failure. The result is kept for later calls.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<MinisignKey> parseMinisignKey(std::string_view text) {
  const std::string file = fileText(text);
  for (const auto line : lines(file)) {
    if (startsWith(line, UNTRUSTED)) continue;
    const auto raw = fromBase64(line);
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. The first line
    // that is not a comment decides; later ones are not tried.
    if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') break;
    MinisignKey key;
    std::copy_n(raw->begin() + 2, 8, key.keyId.begin());
    std::copy_n(raw->begin() + 10, 32, key.publicKey.begin());
    return key;
  }
  return fail("not a minisign public key");
}

Result<MinisignSignature> parseMinisignSignature(std::string_view text) {
  const std::string file = fileText(text);
  const auto all = lines(file);
  if (all.size() < 4 || !startsWith(all[0], UNTRUSTED) || !startsWith(all[2], TRUSTED))
    return fail("not a minisign signature");
  const auto sig = fromBase64(all[1]);
  const auto global = fromBase64(all[3]);
  // Here 74 is 2 for the algorithm, 8 for the key id and 64 for the signature; the global
  // signature is 64 bare bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64 || (*sig)[0] != 'E')
    return fail("not a minisign signature");
  MinisignSignature out;
  if ((*sig)[1] == 'D')
    out.prehashed = true;
  else if ((*sig)[1] != 'd')
    return fail("unknown minisign signature algorithm");
  std::copy_n(sig->begin() + 2, 8, out.keyId.begin());
  std::copy_n(sig->begin() + 10, 64, out.signature.begin());
  out.trustedComment = std::string(all[2].substr(TRUSTED.size()));
  std::copy_n(global->begin(), 64, out.globalSignature.begin());
  return out;
}

Result<void> verifyMinisign(const MinisignKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> data) {
  if (!sodiumReady()) return fail("libsodium could not start");
  if (signature.keyId != key.keyId) return fail("signed with another key");
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = data;
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    // `message` now views the local hash, all 64 bytes of it, since a shorter BLAKE2b output would
    // be a different hash.
    message = hash;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.publicKey.data()) != 0)
    return fail("signature does not match the package");
  // The trusted comment is signed together with the signature it accompanies.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  // The comment goes in without its prefix: "version:1.2" makes 64 + 11 = 75 bytes to check.
  // Callers may rely on the comment's words only after this passes.
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                  key.publicKey.data()) != 0)
    return fail("trusted comment signature does not match");
  return {};
}

}  // namespace trovik::host::update
