#pragma once

#include <string>

namespace trovik::community {

// Where the backend is: its base URL, the public anonymous key sent with every request,
// and the host name of the accounts' pseudo e-mail addresses. Build settings; the host
// lets TROVIK_BACKEND_URL, TROVIK_BACKEND_ANON_KEY and TROVIK_PSEUDO_MAIL_DOMAIN replace
// them at run time.
struct BackendSettings {
  std::string baseUrl;
  std::string anonKey;
  std::string pseudoMailDomain;
  bool operator==(const BackendSettings&) const = default;
};

}  // namespace trovik::community
