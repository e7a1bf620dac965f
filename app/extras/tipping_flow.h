#pragma once

#include <functional>
#include <string>

#include "core/clock.h"
#include "core/task.h"

// "Buy me a dab": loads the tipping service's widget (in a web view of its own, never in the
// page that holds the host bridge), waits up to 3 s for the widget's button and presses it;
// when the widget cannot be loaded or its button does not show up in time, opens the
// maker's tipping page in the system browser instead, and the next press tries again.
namespace trovik::app {

class TippingFlow {
 public:
  static constexpr Duration LOAD_LIMIT{10000};
  static constexpr Duration BUTTON_WAIT{3000};
  static constexpr Duration BUTTON_POLL{50};

  enum class Check { Clicked, Absent, Failed };
  enum class Outcome { Widget, Page, Busy, Unopened };

  // The widget's view, as the host implements it.
  struct Widget {
    // Loads the widget's page and script; reports false when the page failed.
    std::function<void(std::function<void(bool ok)> done)> load;
    // Presses the widget's button when it exists; Failed once its script failed to load.
    std::function<void(std::function<void(Check)> done)> pressButton;
    std::function<void()> show;
    std::function<void()> discard;  // drops the view; the next load starts afresh
  };

  TippingFlow(Clock& clock, Widget widget, std::function<bool(const std::string&)> openUrl,
              std::string tippingPage);

  // One press of "Buy me a dab". A press while an earlier one still waits yields Busy.
  Task<Outcome> open();

 private:
  Task<bool> loadWidget();
  Task<bool> pressWithin(Duration limit);
  Task<Check> checkOnce();
  Outcome fallBack();

  Clock& clock_;
  Widget widget_;
  std::function<bool(const std::string&)> openUrl_;
  std::string tippingPage_;
  bool loaded_ = false;
  bool running_ = false;
};

const char* outcomeName(TippingFlow::Outcome outcome);

}  // namespace trovik::app
