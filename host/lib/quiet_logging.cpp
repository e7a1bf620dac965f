/*
 * Installs the program's logging filter rules, replacing those of any earlier setFilterRules call.
 */
#include "host/lib/quiet_logging.h"

#include <QLoggingCategory>
#include <QString>

namespace trovik::host {

void quietEngineStartupLog() {
  QLoggingCategory::setFilterRules(QString::fromLatin1(QUIET_LOGGING_RULES));
}

}  // namespace trovik::host
