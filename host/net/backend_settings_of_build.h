#pragma once

#include "community/backend_settings.h"

// The backend's address, anonymous key and pseudo-mail domain as this build was configured
// (CMake cache values TROVIK_BACKEND_URL, TROVIK_BACKEND_ANON_KEY, TROVIK_PSEUDO_MAIL_DOMAIN),
// each replaced at run time by the environment variable of the same name when that is set
// and not empty (tests, self-hosted backends).
namespace trovik::host::net {

// `build` with each value replaced by its environment value when that is set and not empty.
community::BackendSettings resolveBackendSettings(const community::BackendSettings& build,
                                                  const char* urlEnv, const char* anonKeyEnv,
                                                  const char* mailDomainEnv);

// The build's settings, overridden from this process's environment.
community::BackendSettings backendSettingsFromEnvironment();

}  // namespace trovik::host::net
