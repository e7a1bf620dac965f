#pragma once

#include <QNetworkAccessManager>

#include "core/clock.h"
#include "core/http_transport.h"

namespace trovik::host::net {

// HTTP(S) over Qt Network. Every request goes to the network (no cache); redirects are
// followed for GET and HEAD only, so any other method sees the redirect as its response.
// Each exchange ends within the request's timeout, counted on `clock`. Replies and the
// awaiting coroutine run on the thread that owns this object (the main thread).
class QtHttpTransport final : public HttpTransport {
 public:
  explicit QtHttpTransport(Clock& clock);

  Task<Result<HttpResponse>> send(HttpRequest request) override;

 private:
  Clock& clock_;
  QNetworkAccessManager network_;
};

}  // namespace trovik::host::net
