/*
 * Awaits the transport and turns a missing answer into a backend error; an HTTP error status still
 * passes through as a response.
 */
#include "community/send_request.h"

#include "community/backend_error.h"

namespace trovik::community {

Task<BackendResult<HttpResponse>> sendRequest(HttpTransport& http, HttpRequest request) {
  auto answer = co_await http.send(std::move(request));
  if (!answer) co_return fail(transportError(answer.error()));
  co_return std::move(answer).value();
}

}  // namespace trovik::community
