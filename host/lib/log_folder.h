#pragma once

#include <string>
#include <string_view>

// Where the log file lives: the per-user state folder named after the application identifier.
namespace trovik::host {

// $XDG_STATE_HOME/<identifier>, or $HOME/.local/state/<identifier> when XDG_STATE_HOME is
// unset, empty or relative.
std::string stateFolder(const char* xdgStateHome, const char* home, std::string_view identifier);

// This platform's folder for the log: the state folder above on Linux; the application's
// data folder (as Qt names it) with the identifier and "logs" elsewhere.
std::string logFolderOfThisSystem(std::string_view identifier);

}  // namespace trovik::host
