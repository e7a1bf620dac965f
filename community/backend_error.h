#pragma once

#include <string>

#include "community/backend.h"
#include "core/http_transport.h"

namespace trovik::community {

// The error a service answered with, from any of its body forms:
//   REST      {"code","details","hint","message"}
//   auth      {"code":"…","message"} (API version 2024-01-01) or {"code":400,"error_code","msg"}
//   older     {"error","error_description"}; functions {"error":"<code>","message"}
// The code falls back to the x-sb-error-code header; a body that is not JSON gives a
// sentence naming the status.
BackendError errorFromResponse(const HttpResponse& response);

// A request that got no answer: status 0, the transport's own text.
BackendError transportError(const std::string& reason);

// Every call of a build without the anonymous key.
BackendError notConfiguredError();

// Every call while the base URL is plain http to another computer.
BackendError insecureBackendError();

// A 2xx answer whose body is not the JSON it should be.
BackendError unreadableAnswerError(int status);

// REST refused the access token as expired or invalid, so a refreshed one may pass.
bool isRejectedToken(const BackendError& error);

}  // namespace trovik::community
