/*
 * Settles the backend settings by copying the build's values and then overwriting those that have
 * a non-empty environment value. Reading the environment is separate from choosing, so the choice
 * can be run on plain arguments.
 */
#include "host/net/backend_settings_of_build.h"

#include <cstdlib>

namespace trovik::host::net {
namespace {

void replaceIfSet(std::string& value, const char* env) {
  // An unset variable arrives as null, so that is tested before the first character is read.
  if (env != nullptr && *env != '\0') value = env;
}

}  // namespace

community::BackendSettings resolveBackendSettings(const community::BackendSettings& build,
                                                  const char* urlEnv, const char* anonKeyEnv,
                                                  const char* mailDomainEnv) {
  community::BackendSettings out = build;
  // Each value is replaced independently: setting only the URL keeps the build's key and mail
  // domain.
  replaceIfSet(out.baseUrl, urlEnv);
  replaceIfSet(out.anonKey, anonKeyEnv);
  replaceIfSet(out.pseudoMailDomain, mailDomainEnv);
  return out;
}

community::BackendSettings backendSettingsFromEnvironment() {
  // Given by the build (see host/net/CMakeLists.txt).
  const community::BackendSettings build{TROVIK_BACKEND_URL_DEFAULT,
                                         TROVIK_BACKEND_ANON_KEY_DEFAULT,
                                         TROVIK_PSEUDO_MAIL_DOMAIN_DEFAULT};
  return resolveBackendSettings(build, std::getenv("TROVIK_BACKEND_URL"),
                                std::getenv("TROVIK_BACKEND_ANON_KEY"),
                                std::getenv("TROVIK_PSEUDO_MAIL_DOMAIN"));
}

}  // namespace trovik::host::net
