#pragma once

#include <string>

// Where updates come from: the manifest address and the minisign public key packages are
// checked against. Both are settings of the build; TROVIK_UPDATE_MANIFEST and
// TROVIK_UPDATE_PUBKEY replace them at run time (tests, self-hosted builds).
namespace trovik::host::update {

struct UpdateSettings {
  std::string manifestUrl;
  std::string publicKey;
  bool operator==(const UpdateSettings&) const = default;
};

// `defaults` with each value replaced by its environment value when that is set and not empty.
UpdateSettings resolveUpdateSettings(const UpdateSettings& defaults, const char* manifestEnv,
                                     const char* publicKeyEnv);

// The build's settings, overridden from this process's environment.
UpdateSettings updateSettingsFromEnvironment();

}  // namespace trovik::host::update
