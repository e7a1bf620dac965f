/*
 * Builds the HTTP requests for PostgREST tables and functions and turns the answers into JSON or
 * an error. tableAnswer() must be given the query the request was built from, because the shape it
 * accepts depends on the verb, `returning` and `rows`. Both answer functions start with
 * parsedBody(), which settles status and syntax before any shape is looked at. Nothing is sent
 * from here and no state is kept.
 */
#include "community/rest_request.h"

#include "community/backend_error.h"
#include "community/backend_http.h"
#include "community/url_encoding.h"

namespace trovik::community {

namespace {

using Verb = TableQuery::Verb;

const char* methodOf(Verb verb) {
  switch (verb) {
    case Verb::Select:
      return "GET";
    case Verb::Insert:
    case Verb::Upsert:
      return "POST";
    case Verb::Update:
      return "PATCH";
    case Verb::Delete:
      return "DELETE";
  }
  // Reached only by a value outside the enum.
  return "GET";
}

// The select list without the spaces written for reading ("id, name"), as the server wants
// it; spaces inside double quotes belong to a name and stay.
std::string compactColumns(const std::string& columns) {
  std::string out;
  bool quoted = false;
  for (const char c : columns) {
    // A doubled quote inside a quoted name flips the flag twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t' || c == '\n')) continue;
    out += c;
  }
  return out;
}

void addParam(std::string& query, std::string_view name, std::string_view value) {
  // The first parameter brings the '?', so a query without parameters adds nothing to the URL.
  query += query.empty() ? '?' : '&';
  query += percentEncode(name);
  query += '=';
  query += percentEncode(value);
}

std::string queryString(const TableQuery& q) {
  std::string out;
  if (q.verb == Verb::Select || q.returning) addParam(out, "select", compactColumns(q.columns));
  if (q.verb == Verb::Upsert && !q.onConflict.empty()) addParam(out, "on_conflict", q.onConflict);
  // PostgREST takes the operator as part of the value: "eq" and "5" become "eq.5".
  for (const auto& f : q.filters) addParam(out, f.column, f.op + "." + f.value);
  if (!q.orderColumn.empty())
    addParam(out, "order", q.orderColumn + (q.ascending ? ".asc" : ".desc"));
  if (q.limit) addParam(out, "limit", std::to_string(*q.limit));
  return out;
}

std::string preferOf(const TableQuery& q) {
  std::string prefer;
  if (q.verb == Verb::Upsert) prefer = "resolution=merge-duplicates";
  // An upsert that returns rows ends up with "resolution=merge-duplicates,return=representation".
  // The first part is what sets it apart from an insert, which is a POST too.
  if (q.verb != Verb::Select && q.returning)
    prefer += (prefer.empty() ? "" : ",") + std::string("return=representation");
  return prefer;
}

BackendResult<Json> parsedBody(const HttpResponse& response) {
  if (response.status < 200 || response.status > 299) return fail(errorFromResponse(response));
  // A blank body, as with status 204, is a success without data and reads as null; the parser
  // would reject it.
  if (response.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json();
  Json body = Json::parse(response.body, nullptr, false);
  if (body.is_discarded()) return fail(unreadableAnswerError(response.status));
  return body;
}

// Takes the form of PostgREST's own error for a single-object request that does not match exactly
// one row, so callers can handle both alike.
BackendError severalRowsError(std::size_t rows) {
  BackendError error;
  error.code = "PGRST116";
  error.message = "JSON object requested, multiple (or no) rows returned";
  error.details = "Results contain " + std::to_string(rows) +
                  " rows, application/vnd.pgrst.object+json requires 1 row";
  error.status = 406;
  return error;
}

}  // namespace

HttpRequest tableRequest(const BackendSettings& settings, const std::string& bearer,
                         const TableQuery& query) {
  HttpRequest request;
  request.method = methodOf(query.verb);
  request.url = rootUrl(settings) + "/rest/v1/" + percentEncode(query.table) + queryString(query);
  request.headers = projectHeaders(settings, bearer);
  if (query.verb == Verb::Select) {
    request.headers.emplace_back("Accept-Profile", "public");
  } else {
    request.headers.emplace_back("Content-Profile", "public");
    request.headers.emplace_back("Content-Type", "application/json");
  }
  // For Single the server itself enforces the one row. MaybeSingle is requested as an ordinary
  // list and counted in tableAnswer(), so that no row is not an error.
  if (query.rows == TableQuery::Rows::Single)
    request.headers.emplace_back("Accept", "application/vnd.pgrst.object+json");
  if (const auto prefer = preferOf(query); !prefer.empty())
    request.headers.emplace_back("Prefer", prefer);
  // A delete is described by its filters alone and carries no body.
  if (query.verb != Verb::Select && query.verb != Verb::Delete) request.body = query.body.dump();
  return request;
}

HttpRequest rpcRequest(const BackendSettings& settings, const std::string& bearer,
                       const std::string& function, const Json& params) {
  HttpRequest request;
  request.method = "POST";
  request.url = rootUrl(settings) + "/rest/v1/rpc/" + percentEncode(function);
  request.headers = projectHeaders(settings, bearer);
  request.headers.emplace_back("Content-Profile", "public");
  request.headers.emplace_back("Content-Type", "application/json");
  // Null parameters would be written as "null", but the function's arguments have to come as an
  // object.
  request.body = params.is_null() ? std::string("{}") : params.dump();
  return request;
}

// Rows are JSON objects; a list of rows holds nothing else.
bool isRowList(const Json& body) {
  if (!body.is_array()) return false;
  for (const Json& row : body)
    if (!row.is_object()) return false;
  return true;
}

BackendResult<Json> tableAnswer(const TableQuery& query, const HttpResponse& response) {
  auto body = parsedBody(response);
  if (!body) return body;
  // No body is no rows; a write that returns nothing may answer with anything.
  const bool rowsAsked = query.verb == Verb::Select || query.returning;
  if (body->is_null() || !rowsAsked) return body;
  switch (query.rows) {
    case TableQuery::Rows::Many:
      if (!isRowList(*body)) break;
      return body;
    case TableQuery::Rows::Single:
      if (!body->is_object()) break;
      return body;
    case TableQuery::Rows::MaybeSingle:
      if (body->is_object()) return body;
      if (!isRowList(*body)) break;
      // No rows give null, one row gives that row, and two give the 406 error with the count in
      // its details.
      if (body->size() > 1) return fail(severalRowsError(body->size()));
      if (body->empty()) return Json();
      return Json((*body)[0]);
  }
  // The status was a success and the JSON was valid, but its shape does not fit what the query
  // asked for.
  return fail(unreadableAnswerError(response.status));
}

// A function may answer with any JSON value, so no shape is checked.
BackendResult<Json> rpcAnswer(const HttpResponse& response) {
  return parsedBody(response);
}

}  // namespace trovik::community
