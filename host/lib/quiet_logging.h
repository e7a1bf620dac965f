#pragma once

// The web engine prints its start-up parameters (GL details, command line) as info lines of
// the category "qt.webenginecontext" on every start. They stay out of the default output;
// QT_LOGGING_RULES="qt.webenginecontext.info=true" shows them again when debugging, since
// the environment's rules come after the program's.
namespace trovik::host {

inline constexpr const char* QUIET_LOGGING_RULES = "qt.webenginecontext.info=false";

void quietEngineStartupLog();

}  // namespace trovik::host
