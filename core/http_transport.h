#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"

namespace trovik {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  // The whole exchange, connection included, must end within this time.
  Duration timeout{15000};
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  std::string body;
};

// Plain HTTP(S) requests. Any answer the server gave, whatever its status, is a response;
// the error text is for requests that got no answer (refused, timed out, TLS failure).
// The host implements it with Qt Network; tests answer from a script.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual Task<Result<HttpResponse>> send(HttpRequest request) = 0;
};

}  // namespace trovik
