#pragma once

// The application's identity, fixed at build time. The identifier names the per-user
// configuration folder; the rest is shown by the system (window title, metadata).
namespace trovik::host {

inline constexpr const char* PRODUCT_NAME = "Trovik Switch Controller";
inline constexpr const char* VERSION = "1.4.2";
inline constexpr const char* FILE_VERSION = "1.4.2.0";
inline constexpr const char* IDENTIFIER = "com.trovik.dabber.desktop";
inline constexpr const char* PACKAGE_NAME = "trovik-controller";
inline constexpr const char* PACKAGE_DESCRIPTION = "Trovik Switch Controller for desktop";
inline constexpr const char* COMPANY = "trovik";
inline constexpr const char* WINDOW_LABEL = "main";

}  // namespace trovik::host
