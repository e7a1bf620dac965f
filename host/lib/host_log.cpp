/*
 * Defines the host library's logging category under the name "trovik.host.lib".
 */
#include "host/lib/host_log.h"

namespace trovik::host {

Q_LOGGING_CATEGORY(hostLog, "trovik.host.lib")

}  // namespace trovik::host
