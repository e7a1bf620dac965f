// What the backend sends comes from the network: any realtime message, error answer or
// session answer must be read without overreads or undefined behaviour, and a session that
// was read must survive its stored form unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "community/auth_session.h"
#include "community/backend_error.h"
#include "community/realtime_messages.h"

namespace {

using namespace trovik;
using namespace trovik::community;

void check(bool condition) {
  if (!condition) std::abort();
}

void readSession(const std::string& text) {
  const Json answer = Json::parse(text, nullptr, false);
  if (answer.is_discarded()) return;
  (void)userFromAnswer(answer);
  const std::optional<AuthSession> session = sessionFromAnswer(answer, 1'700'000'000'000);
  if (!session) return;
  const std::optional<AuthSession> again = sessionFromStored(storedSession(*session));
  check(again.has_value() && *again == *session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the HTTP status of the error answer; the rest is the body.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)decodePhoenix(text);
  HttpResponse response;
  response.status = 400 + data[0] % 200;
  response.headers = {{"content-type", "application/json"}};
  response.body = text;
  const BackendError error = errorFromResponse(response);
  check(error.status == response.status);
  (void)isRejectedToken(error);
  (void)sessionFromStored(text);
  readSession(text);
  return 0;
}
