#pragma once

#include <string>

#include "core/log.h"

// Where updates come from: the manifest address and the minisign public key packages are
// checked against. Both are settings of the build; TROVIK_UPDATE_MANIFEST replaces the
// address at run time, and TROVIK_UPDATE_PUBKEY the key only in a build without a key of its
// own (tests): otherwise whoever sets a user's environment could have their own package
// installed through the program's "Update".
namespace trovik::host::update {

struct UpdateSettings {
  std::string manifestUrl;
  std::string publicKey;
  bool operator==(const UpdateSettings&) const = default;
};

// `defaults` with each value replaced by its environment value when that is set and not
// empty; the key only when `defaults` has none (an ignored key is logged).
UpdateSettings resolveUpdateSettings(const UpdateSettings& defaults, const char* manifestEnv,
                                     const char* publicKeyEnv, Logger& log);

// The build's settings, overridden from this process's environment.
UpdateSettings updateSettingsFromEnvironment(Logger& log);

}  // namespace trovik::host::update
