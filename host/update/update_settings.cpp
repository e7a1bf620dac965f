/*
 * Lays environment text over the build's update settings. Reading the process environment is kept
 * apart from the merge, which works only on its arguments and so can be run with chosen values.
 */
#include "host/update/update_settings.h"

#include <cstdlib>

namespace trovik::host::update {

UpdateSettings resolveUpdateSettings(const UpdateSettings& defaults, const char* manifestEnv,
                                     const char* publicKeyEnv, Logger& log) {
  UpdateSettings out = defaults;
  if (manifestEnv != nullptr && *manifestEnv != '\0') out.manifestUrl = manifestEnv;
  if (publicKeyEnv != nullptr && *publicKeyEnv != '\0') {
    // A build key wins even when the environment holds the same text; the log line names the
    // variable but not its value.
    if (defaults.publicKey.empty())
      out.publicKey = publicKeyEnv;
    else
      log.log("update: TROVIK_UPDATE_PUBKEY ignored: this build has its own update key");
  }
  return out;
}

UpdateSettings updateSettingsFromEnvironment(Logger& log) {
  // Given by the build (CMake cache values TROVIK_UPDATE_MANIFEST_URL and TROVIK_UPDATE_PUBKEY).
  const UpdateSettings build{TROVIK_UPDATE_MANIFEST_DEFAULT, TROVIK_UPDATE_PUBKEY_DEFAULT};
  return resolveUpdateSettings(build, std::getenv("TROVIK_UPDATE_MANIFEST"),
                               std::getenv("TROVIK_UPDATE_PUBKEY"), log);
}

}  // namespace trovik::host::update
