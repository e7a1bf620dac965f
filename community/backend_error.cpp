/*
 * Turns failed calls into BackendError values, either read from an HTTP answer or built with a
 * fixed message. isRejectedToken looks at the code and message that errorFromResponse picked, so
 * changing the precedence there also changes which requests BackendClient sends again.
 */
#include "community/backend_error.h"

#include "community/backend_http.h"

namespace trovik::community {

namespace {

// A member as text: strings as they are, other non-null values as JSON.
std::string textOf(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// Numbers count as absent here: in {"code":400,"error_code":"x"} the numeric code is skipped and
// "x" becomes the code.
std::string stringMember(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The order of the list is the precedence.
std::string firstNonEmpty(std::initializer_list<std::string> texts) {
  for (const auto& t : texts)
    if (!t.empty()) return t;
  return {};
}

}  // namespace

BackendError errorFromResponse(const HttpResponse& response) {
  BackendError error;
  error.status = response.status;
  const Json body = Json::parse(response.body, nullptr, false);
  // Covers text that does not parse as well as valid JSON of another kind, such as an array.
  if (!body.is_object()) {
    error.message = "The backend answered with status " + std::to_string(response.status) + ".";
    error.code = headerValue(response.headers, "x-sb-error-code");
    return error;
  }
  const std::string errorText = stringMember(body, "error");
  const std::string described =
      firstNonEmpty({stringMember(body, "msg"), stringMember(body, "message"),
                     stringMember(body, "error_description")});
  // {"error":"x","message":"y"} gives message y and, with no other code, code x; {"error":"x"}
  // gives message x.
  error.message = firstNonEmpty({described, errorText});
  // "error" is a code only beside a message of its own; alone it is the message.
  error.code = firstNonEmpty({stringMember(body, "code"), stringMember(body, "error_code"),
                              headerValue(response.headers, "x-sb-error-code"),
                              described.empty() ? std::string() : errorText});
  error.details = textOf(body, "details");
  error.hint = textOf(body, "hint");
  // An object without any message, such as {}, still gets a sentence, so the message is never
  // empty.
  if (error.message.empty())
    error.message = "The backend answered with status " + std::to_string(response.status) + ".";
  return error;
}

BackendError transportError(const std::string& reason) {
  BackendError error;
  error.message = reason;
  return error;
}

BackendError notConfiguredError() {
  BackendError error;
  error.message = "Not configured";
  return error;
}

BackendError insecureBackendError() {
  BackendError error;
  error.message =
      "The backend address must start with https:// (plain http:// only on this computer).";
  return error;
}

BackendError unreadableAnswerError(int status) {
  BackendError error;
  error.message = "The backend's answer could not be read.";
  error.status = status;
  return error;
}

// The message is compared exactly and serves answers that carry neither code.
bool isRejectedToken(const BackendError& error) {
  if (error.status != 401) return false;
  return error.code == "PGRST301" || error.code == "PGRST303" || error.message == "JWT expired";
}

}  // namespace trovik::community
