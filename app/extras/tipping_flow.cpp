#include "app/extras/tipping_flow.h"

#include <optional>

#include "core/one_shot.h"

namespace trovik::app {

TippingFlow::TippingFlow(Clock& clock, Widget widget,
                         std::function<bool(const std::string&)> openUrl, std::string tippingPage)
    : clock_(clock),
      widget_(std::move(widget)),
      openUrl_(std::move(openUrl)),
      tippingPage_(std::move(tippingPage)) {}

Task<TippingFlow::Outcome> TippingFlow::open() {
  if (running_) co_return Outcome::Busy;
  running_ = true;
  // A widget loaded by an earlier press is reused; one that lost its button is reloaded.
  if (loaded_) {
    const bool pressed = co_await pressWithin(Duration{0});
    if (pressed) {
      running_ = false;
      widget_.show();
      co_return Outcome::Widget;
    }
    loaded_ = false;
    widget_.discard();
  }
  const bool loadedNow = co_await loadWidget();
  bool pressed = false;
  if (loadedNow) pressed = co_await pressWithin(BUTTON_WAIT);
  running_ = false;
  if (!pressed) co_return fallBack();
  loaded_ = true;
  widget_.show();
  co_return Outcome::Widget;
}

Task<bool> TippingFlow::loadWidget() {
  OneShot<bool> loaded;
  widget_.load([loaded](bool ok) { loaded.set(ok); });
  const std::optional<bool> ok = co_await loaded.waitFor(clock_, LOAD_LIMIT);
  co_return ok.value_or(false);
}

// Checks for the button every 50 ms until it is pressed or `limit` has passed.
Task<bool> TippingFlow::pressWithin(Duration limit) {
  const std::int64_t deadline = clock_.nowMs() + limit.count();
  for (;;) {
    const Check check = co_await checkOnce();
    if (check == Check::Clicked) co_return true;
    if (check == Check::Failed || clock_.nowMs() >= deadline) co_return false;
    co_await sleepFor(clock_, BUTTON_POLL);
  }
}

Task<TippingFlow::Check> TippingFlow::checkOnce() {
  OneShot<Check> answer;
  widget_.pressButton([answer](Check c) { answer.set(c); });
  // A view that does not answer within one poll counts as "not there yet".
  const std::optional<Check> check = co_await answer.waitFor(clock_, BUTTON_POLL);
  co_return check.value_or(Check::Absent);
}

TippingFlow::Outcome TippingFlow::fallBack() {
  widget_.discard();
  return openUrl_(tippingPage_) ? Outcome::Page : Outcome::Unopened;
}

const char* outcomeName(TippingFlow::Outcome outcome) {
  switch (outcome) {
    case TippingFlow::Outcome::Widget:
      return "widget";
    case TippingFlow::Outcome::Page:
      return "page";
    case TippingFlow::Outcome::Busy:
      return "busy";
    case TippingFlow::Outcome::Unopened:
      return "unopened";
  }
  return "unopened";
}

}  // namespace trovik::app
