#pragma once

#include <string>

#include "community/backend.h"
#include "community/backend_settings.h"
#include "core/http_transport.h"

namespace trovik::community {

// The REST request of a table query, sent with `bearer` (user access token or anonymous key):
//   GET    /rest/v1/<table>?select=..&col=op.value&order=col.asc&limit=N
//   POST   /rest/v1/<table>[?on_conflict=..]   insert / upsert
//   PATCH  /rest/v1/<table>?filters            update
//   DELETE /rest/v1/<table>?filters            delete
HttpRequest tableRequest(const BackendSettings& settings, const std::string& bearer,
                         const TableQuery& query);

// POST /rest/v1/rpc/<function> with the parameters as the body.
HttpRequest rpcRequest(const BackendSettings& settings, const std::string& bearer,
                       const std::string& function, const Json& params);

// A table answer as the query asked for it: rows, one row, a row or null, or null for an
// empty body. At most one row asked for and several came: PGRST116, as the server would say.
// Rows are objects: an answer of any other shape is an unreadable answer.
BackendResult<Json> tableAnswer(const TableQuery& query, const HttpResponse& response);

// An RPC answer: its JSON, or null for an empty body (a void function).
BackendResult<Json> rpcAnswer(const HttpResponse& response);

}  // namespace trovik::community
