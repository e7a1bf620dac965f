#include "host/lib/tipping_settings.h"

// Set for this file alone by host/lib/CMakeLists.txt from the build's cache values.
#if !defined(TROVIK_TIP_WIDGET_SCRIPT) || !defined(TROVIK_TIP_HANDLE) || \
    !defined(TROVIK_TIP_BUTTON_ID) || !defined(TROVIK_TIP_PAGE)
#error "the tipping settings of the build are missing"
#endif

namespace trovik::host {

TippingSettings tippingSettingsOfBuild() {
  return {QUrl(QStringLiteral(TROVIK_TIP_WIDGET_SCRIPT)), QStringLiteral(TROVIK_TIP_HANDLE),
          QStringLiteral(TROVIK_TIP_BUTTON_ID), QUrl(QStringLiteral(TROVIK_TIP_PAGE))};
}

}  // namespace trovik::host
