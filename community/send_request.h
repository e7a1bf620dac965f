#pragma once

#include "community/backend.h"
#include "core/http_transport.h"

namespace trovik::community {

// Sends one request; a request that got no answer becomes a BackendError of status 0.
Task<BackendResult<HttpResponse>> sendRequest(HttpTransport& http, HttpRequest request);

}  // namespace trovik::community
