#pragma once

#include <QLoggingCategory>

namespace trovik::host {

// The logging category of the host's lib module.
Q_DECLARE_LOGGING_CATEGORY(hostLog)

}  // namespace trovik::host
