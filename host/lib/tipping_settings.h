#pragma once

#include <QString>
#include <QUrl>

// The tipping service's addresses, fixed when the program is built (CMake cache values
// TROVIK_TIP_WIDGET_SCRIPT, TROVIK_TIP_HANDLE, TROVIK_TIP_BUTTON_ID, TROVIK_TIP_PAGE); the
// widget script also has a TROVIK_TIP_WIDGET_SCRIPT environment override.
namespace trovik::host {

struct TippingSettings {
  QUrl widgetScript;  // the service's page widget script
  QString handle;     // the maker's account on the service
  QString buttonId;   // element id of the widget's floating button
  QUrl page;          // the maker's tipping page, opened in the browser as the fallback
};

TippingSettings tippingSettingsOfBuild();

}  // namespace trovik::host
