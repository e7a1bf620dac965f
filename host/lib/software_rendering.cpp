/*
 * Picks Qt Quick's backend through the environment; a variable already set, even to nothing, is
 * kept.
 */
#include "host/lib/software_rendering.h"

#include <QByteArray>
#include <QtGlobal>

namespace trovik::host {

void preferSoftwareRendering() {
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", QByteArrayLiteral("software"));
}

}  // namespace trovik::host
