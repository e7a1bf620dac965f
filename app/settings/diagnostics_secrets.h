#pragma once

#include <string>
#include <vector>

#include "core/preference_store.h"
#include "core/secret_store.h"
#include "core/task.h"

namespace trovik::app {

// The exact values of every secret this program keeps, in the forms they could appear in:
// the local API token, the account's session (the stored text and its access and refresh
// tokens), the recovery code (grouped and compact) and the broker's password. The
// diagnostics take each of them out wherever it appears.
Task<std::vector<std::string>> knownSecrets(PreferenceStore& prefs, SecretStore& secrets);

}  // namespace trovik::app
