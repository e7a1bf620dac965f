/*
 * Prints by length, since a string_view need not end in a null character.
 */
#include "core/log.h"

#include <cstdio>

namespace trovik {

void StderrLogger::log(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace trovik
