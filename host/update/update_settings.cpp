#include "host/update/update_settings.h"

#include <cstdlib>

namespace trovik::host::update {

UpdateSettings resolveUpdateSettings(const UpdateSettings& defaults, const char* manifestEnv,
                                     const char* publicKeyEnv) {
  UpdateSettings out = defaults;
  if (manifestEnv != nullptr && *manifestEnv != '\0') out.manifestUrl = manifestEnv;
  if (publicKeyEnv != nullptr && *publicKeyEnv != '\0') out.publicKey = publicKeyEnv;
  return out;
}

UpdateSettings updateSettingsFromEnvironment() {
  // Given by the build (CMake cache values TROVIK_UPDATE_MANIFEST_URL and TROVIK_UPDATE_PUBKEY).
  const UpdateSettings build{TROVIK_UPDATE_MANIFEST_DEFAULT, TROVIK_UPDATE_PUBKEY_DEFAULT};
  return resolveUpdateSettings(build, std::getenv("TROVIK_UPDATE_MANIFEST"),
                               std::getenv("TROVIK_UPDATE_PUBKEY"));
}

}  // namespace trovik::host::update
