#pragma once

#include "host/lib/app_identity_of_build.h"

// The application's identity, fixed at build time (the top-level CMakeLists.txt). The identifier
// names the per-user configuration folder; the rest is shown by the system (window title,
// metadata).
namespace trovik::host {

inline constexpr const char* PRODUCT_NAME = TROVIK_PRODUCT_NAME;
inline constexpr const char* VERSION = TROVIK_VERSION;
inline constexpr const char* FILE_VERSION = TROVIK_FILE_VERSION;
inline constexpr const char* IDENTIFIER = TROVIK_APP_ID;
inline constexpr const char* PACKAGE_NAME = TROVIK_PACKAGE_NAME;
inline constexpr const char* PACKAGE_DESCRIPTION = "Trovik Switch Controller for desktop";
inline constexpr const char* COMPANY = "trovik";
inline constexpr const char* WINDOW_LABEL = "main";

}  // namespace trovik::host
