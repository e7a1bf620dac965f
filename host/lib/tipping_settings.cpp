#include "host/lib/tipping_settings.h"

#include <QtGlobal>

// Set for this file alone by host/lib/CMakeLists.txt from the build's cache values.
#if !defined(TROVIK_TIP_WIDGET_SCRIPT) || !defined(TROVIK_TIP_HANDLE) || \
    !defined(TROVIK_TIP_BUTTON_ID) || !defined(TROVIK_TIP_PAGE)
#error "the tipping settings of the build are missing"
#endif

namespace trovik::host {

TippingSettings tippingSettingsOfBuild() {
  // The widget script can be replaced for tests (a data: address needs no network); it
  // runs in the tipping window's own profile, away from the page bridge, either way.
  const QString script = qEnvironmentVariable("TROVIK_TIP_WIDGET_SCRIPT");
  return {QUrl(script.isEmpty() ? QStringLiteral(TROVIK_TIP_WIDGET_SCRIPT) : script),
          QStringLiteral(TROVIK_TIP_HANDLE), QStringLiteral(TROVIK_TIP_BUTTON_ID),
          QUrl(QStringLiteral(TROVIK_TIP_PAGE))};
}

}  // namespace trovik::host
