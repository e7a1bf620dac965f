#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host_commands.h"
#include "core/result.h"
#include "core/subscription.h"
#include "core/task.h"

namespace trovik::community {

// Shown when a session or recovery code is stored but the secret store gave no answer.
inline constexpr const char* SECRET_STORE_SILENT =
    "The system's secret store didn't answer. Unlock it and try again.";

// An error as the backend's services report it (REST, auth, realtime), or as the client
// makes it for a request that got no answer (status 0, the transport's text as message).
struct BackendError {
  std::string message;
  std::string details;
  std::string hint;
  std::string code;
  int status = 0;
  bool operator==(const BackendError&) const = default;
};

template <typename T>
using BackendResult = Result<T, BackendError>;

// One filter of a table request: column, operator ("eq", "neq", "gt", "gte", "lt", "lte",
// "is", "in") and the value as the REST interface writes it ("true", "null", "(a,b)").
struct Filter {
  std::string column;
  std::string op;
  std::string value;
  bool operator==(const Filter&) const = default;
};

// One request on a table, built with the helpers below:
//   select("profiles", "id").eq("id", userId).maybeSingle()
//   insert("profiles", {{"id", userId}})
//   update("profiles", changes).eq("id", userId)
//   upsert("app_settings", row, "user_id")
//   remove("app_settings").eq("user_id", userId)
struct TableQuery {
  enum class Verb { Select, Insert, Update, Upsert, Delete };
  // How many rows the answer holds: a list; exactly one (an object, else the error
  // PGRST116); at most one (an object or null).
  enum class Rows { Many, Single, MaybeSingle };

  std::string table;
  Verb verb = Verb::Select;
  // The select list; for a write, the columns of the written rows to return (returning).
  std::string columns = "*";
  std::vector<Filter> filters;
  std::string orderColumn;
  bool ascending = true;
  std::optional<int> limit;
  Rows rows = Rows::Many;
  Json body;
  std::string onConflict;
  // A write answers with the written rows (as a select would) instead of null.
  bool returning = false;

  TableQuery& where(std::string column, std::string op, std::string value) {
    filters.push_back({std::move(column), std::move(op), std::move(value)});
    return *this;
  }
  TableQuery& eq(std::string column, std::string value) {
    return where(std::move(column), "eq", std::move(value));
  }
  TableQuery& gt(std::string column, std::string value) {
    return where(std::move(column), "gt", std::move(value));
  }
  TableQuery& order(std::string column, bool asc = true) {
    orderColumn = std::move(column);
    ascending = asc;
    return *this;
  }
  TableQuery& limitTo(int n) {
    limit = n;
    return *this;
  }
  TableQuery& single() {
    rows = Rows::Single;
    return *this;
  }
  TableQuery& maybeSingle() {
    rows = Rows::MaybeSingle;
    return *this;
  }
  // For writes: answer with these columns of the written rows.
  TableQuery& selectReturning(std::string cols = "*") {
    columns = std::move(cols);
    returning = true;
    return *this;
  }
};

inline TableQuery select(std::string table, std::string columns) {
  TableQuery q;
  q.table = std::move(table);
  q.columns = std::move(columns);
  return q;
}
inline TableQuery insert(std::string table, Json body) {
  TableQuery q;
  q.table = std::move(table);
  q.verb = TableQuery::Verb::Insert;
  q.body = std::move(body);
  return q;
}
inline TableQuery update(std::string table, Json body) {
  TableQuery q = insert(std::move(table), std::move(body));
  q.verb = TableQuery::Verb::Update;
  return q;
}
inline TableQuery upsert(std::string table, Json body, std::string onConflict) {
  TableQuery q = insert(std::move(table), std::move(body));
  q.verb = TableQuery::Verb::Upsert;
  q.onConflict = std::move(onConflict);
  return q;
}
inline TableQuery remove(std::string table) {
  TableQuery q;
  q.table = std::move(table);
  q.verb = TableQuery::Verb::Delete;
  return q;
}

struct AuthUser {
  std::string id;
  std::string email;
  bool operator==(const AuthUser&) const = default;
};

// What sign-up and sign-in answered: the user (when the service named one) and whether a
// session came with it (sign-up without one still wants the address confirmed).
struct AuthAnswer {
  std::optional<AuthUser> user;
  bool session = false;
};

// A realtime channel ("remote-<user>", "rig:<channel id>"), made by Backend::channel.
// Destroying it leaves the channel.
class RealtimeChannel {
 public:
  virtual ~RealtimeChannel() = default;
  // Joins; after a dropped socket or a refused join the client tries again by itself, with
  // backoff, for as long as the channel lives. Resolves once the server confirmed the join
  // (and, with inserts, that the change feed is ready), or with the reason this attempt
  // failed; later joins are announced through the channel description's onJoined.
  virtual Task<BackendResult<void>> subscribe() = 0;
  // Sends one broadcast message on the joined channel (without acknowledgement); fails
  // when the channel is not joined at the moment.
  virtual BackendResult<void> broadcast(std::string event, Json payload) = 0;
};

struct ChannelSpec {
  // The topic without its "realtime:" prefix.
  std::string name;
  // Our own broadcasts come back to us too.
  bool broadcastSelf = false;
  // Rows inserted into this table (schema "public") that match the filter
  // ("user_id=eq.<id>") reach onInsert with the new row. An empty table listens to none.
  std::string insertTable;
  std::string insertFilter;
  std::function<void(const Json& row)> onInsert;
  // Called each time the channel is joined (the first time and after every rejoin).
  std::function<void()> onJoined = nullptr;
};

// The one backend client every community feature and remote control share: the
// authentication service with a persisted, automatically refreshed session; tables and
// RPCs; realtime channels. Implemented over HTTP and WebSocket transports by
// BackendClient; feature tests use a fake.
class Backend {
 public:
  virtual ~Backend() = default;

  // The anonymous key is set (a build without one shows "Not configured").
  virtual bool configured() const = 0;
  // The base URL as configured.
  virtual std::string baseUrl() const = 0;

  // E-mail-and-password accounts. A session that comes back is stored and used from then on.
  virtual Task<BackendResult<AuthAnswer>> signUp(std::string email, std::string password) = 0;
  virtual Task<BackendResult<AuthAnswer>> signInWithPassword(std::string email,
                                                             std::string password) = 0;
  // The signed-in user of the stored session (loaded once from the secret store, refreshed
  // when it is about to expire); none without a session, and then nothing is sent. A stored
  // session that the secret store gave no answer for is an error (SECRET_STORE_SILENT), as is
  // every request and every sign-up or sign-in until it is read or the user signs out.
  virtual Task<BackendResult<std::optional<AuthUser>>> currentUser() = 0;
  // The user asked again (the Social view was opened, or "Try again"): the next call reads a
  // stored session that got no answer once more. Reading again only when the user asks keeps
  // background work from raising the keyring's unlock prompt over and over.
  virtual void rereadStoredSession() {}
  // Ends the session at the service and forgets it here, even when the service call fails.
  virtual Task<BackendResult<void>> signOut() = 0;
  // Called whenever the signed-in user changes (sign-in, sign-out, a session that died).
  virtual Subscription onUserChanged(std::function<void(const std::optional<AuthUser>&)> fn) = 0;

  // A table request's answer: the list of rows, one row, a row or null, or null for a write
  // that returns nothing.
  virtual Task<BackendResult<Json>> query(TableQuery query) = 0;
  // A database function by name with its p_ parameters; its JSON answer (null for void).
  virtual Task<BackendResult<Json>> rpc(std::string function, Json params) = 0;

  virtual std::unique_ptr<RealtimeChannel> channel(ChannelSpec spec) = 0;
};

}  // namespace trovik::community
