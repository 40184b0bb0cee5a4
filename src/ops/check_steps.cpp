/*
 * Builds the table of set-up checks, runs the probe behind each and formats its verdict as one
 * printed line. The checks share one CheckState and depend on table order: the database check
 * leaves its connection there, and the table, privileges and claims checks answer "not checked"
 * when there is none. The settings and chat service checks need only the settings, so they give a
 * verdict without a database. Texts that may echo the API key pass through a mask before they
 * become an outcome.
 */
#include "ops/check_steps.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/redact.h"
#include "db/text_columns.h"
#include "net/client_settings.h"
#include "net/http_client.h"
#include "net/url.h"
#include "openai/error_reader.h"
#include "openai/secret_mask.h"
#include "ops/check.h"
#include "queue/claims.h"

namespace ops {
namespace {

// The most of the model list read; lists run to a few hundred kilobytes.
constexpr size_t kModelListBytes = 8 << 20;
// How many listed models a missing model's line names.
constexpr size_t kModelsShown = 5;

// Callers pass the whole assembled line, so a key echoed in any part of it is masked. Eight bytes
// in a row are enough: a ten-byte key echoed without its last two bytes still shows as "***". With
// no key set there is nothing to mask.
std::string Hidden(const std::string& text, const std::string& secret) {
  if (secret.empty()) return text;
  return openai::SecretMask(secret).Apply(text);
}

std::string ServerAndDatabase(const db::ConnectionSettings& database) {
  return "server " + database.host + ":" + std::to_string(database.port) + ", database " +
         database.database;
}

CheckOutcome NoConnection() { return CheckOutcome::NotChecked("no database connection"); }

// Compares with DATA_TYPE, which holds the bare type name: a varchar(255) column arrives as
// "varchar". Binary, blob, enum and json columns are not text here.
bool IsTextType(const std::string& type) {
  static const char* const kTypes[] = {"char", "varchar",    "tinytext",
                                       "text", "mediumtext", "longtext"};
  for (const char* name : kTypes) {
    if (type == name) return true;
  }
  return false;
}

// DATA_TYPE leaves out "unsigned" and the display width, so an "int unsigned" column matches as
// "int".
bool IsIntegerType(const std::string& type) {
  return type == "tinyint" || type == "smallint" || type == "mediumint" || type == "int" ||
         type == "bigint";
}

// A name from the service, on one line: its control characters shown as "?".
std::string OneLine(std::string text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below 0x20
  // and turn every UTF-8 letter into "?". With it, "a", LF, "b" becomes "a?b" and other letters
  // stay.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// Joined as is: a base ending in "/v1" gives "/v1/models". The settings check and the chat service
// check both use it, so the proxy that the first reports is the one chosen for the URL that the
// second asks.
std::string ModelsUrl(const ChatSettings& chat) { return chat.base_url + "/models"; }

// The ids of a model list ({"data":[{"id":"..."}, ...]}), or why it cannot be read.
base::Result<std::vector<std::string>> ModelIds(const std::string& body) {
  // With exceptions off, bad JSON gives a discarded value instead of a throw, so that must be
  // tested before anything else.
  nlohmann::json list = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (list.is_discarded()) return base::Error{"the model list is not JSON"};
  // The order matters: operator[] throws on a value that is neither object nor null, and on a
  // non-const object it inserts a missing key.
  if (!list.is_object() || !list.contains("data") || !list["data"].is_array()) {
    return base::Error{"the answer has no list of models (\"data\")"};
  }
  std::vector<std::string> ids;
  for (const nlohmann::json& entry : list["data"]) {
    // An entry of another shape is passed over rather than failing the list, so the result can be
    // empty although "data" is not.
    if (entry.is_object() && entry.contains("id") && entry["id"].is_string()) {
      ids.push_back(entry["id"].get<std::string>());
    }
  }
  return ids;
}

}  // namespace

std::string CheckLine(std::string_view name, const CheckOutcome& outcome) {
  // The text is added unchanged, so each check must keep its own text to one line.
  std::string line = "check " + std::string(name) + ": ";
  switch (outcome.verdict) {
    case CheckOutcome::Verdict::kOk:
      line += "ok (" + outcome.text + ")";
      break;
    case CheckOutcome::Verdict::kFail:
      line += "FAIL " + outcome.text;
      break;
    case CheckOutcome::Verdict::kNotChecked:
      line += "not checked (" + outcome.text + ")";
      break;
  }
  return line + "\n";
}

// The detail is gathered as it goes but shown only on success; a URL that does not parse or a
// proxy that cannot be settled replaces it with the cause.
CheckOutcome CheckSettings(CheckState& state) {
  const Settings& settings = state.settings;
  std::string detail = "text mode ";
  detail += settings.page_text.mode == PageTextMode::kArticle ? "article" : "body";
  detail += ", input bound ";
  // 0 stands for no bound: 0 prints "none", 4096 prints "4096 bytes".
  detail += settings.chat.max_input_bytes == 0
                ? std::string("none")
                : std::to_string(settings.chat.max_input_bytes) + " bytes";
  detail += ", concurrency " + std::to_string(settings.pass.concurrency);
  detail += ", chat retries " + std::to_string(settings.pass.chat_retries);
  detail += ", fetch retries " + std::to_string(settings.pass.fetch_retries);

  base::Result<net::UrlParts> url = net::ParseRequestUrl(ModelsUrl(settings.chat), "Get");
  if (!url) return CheckOutcome::Fail(url.error().text);
  base::Result<std::string> proxy = net::ProcessProxySelector()->ProxyFor(*url);
  if (!proxy) return CheckOutcome::Fail("the proxy for " + url->host + ": " + proxy.error().text);
  // An empty proxy means a direct connection. A proxy URL can carry a user and password, hence the
  // redaction before it is printed.
  detail += ", proxy for " + url->host + ": " +
            (proxy->empty() ? std::string("none") : base::RedactUrl(*proxy, true));
  return CheckOutcome::Ok(detail);
}

CheckOutcome CheckDatabase(CheckState& state) {
  const db::ConnectionSettings& database = state.settings.database;
  base::Result<std::unique_ptr<db::Connection>> opened = db::Connection::Open(database);
  if (!opened) {
    return CheckOutcome::Fail(opened.error().text + " (" + ServerAndDatabase(database) + ")");
  }
  // Stored before the first query, so that the later checks still have a connection to work on
  // when the version query fails.
  state.connection = std::move(*opened);
  db::Connection& connection = *state.connection;
  base::Result<std::string> version = connection.QueryValue("SELECT VERSION()");
  if (!version) return CheckOutcome::Fail(version.error().text);
  std::string detail = "server " + *version + " at " + database.host + ":" +
                       std::to_string(database.port) + ", database " + database.database;
  base::Result<std::string> pending =
      connection.QueryValue("SELECT COUNT(*) FROM `t_news` WHERE `status` = 'Pending'");
  // A failed count does not fail this check: the connection works, and a missing table or column
  // is left for the table check to name.
  detail += pending ? ", " + *pending + " Pending records" : ", Pending records not counted";
  return CheckOutcome::Ok(detail);
}

CheckOutcome CheckTable(CheckState& state) {
  if (!state.connection) return NoConnection();
  db::Connection& connection = *state.connection;
  // DATABASE() ties the lookup to the schema this connection uses. The server lists only columns
  // the user has some privilege on, so no rows can also mean no rights on the table.
  base::Result<std::vector<db::Connection::Row>> rows = connection.QueryRows(
      "SELECT `COLUMN_NAME`, `DATA_TYPE` FROM `information_schema`.`COLUMNS` WHERE "
      "`TABLE_SCHEMA` = DATABASE() AND `TABLE_NAME` = 't_news'");
  if (!rows) return CheckOutcome::Fail(rows.error().text);
  if (rows->empty()) {
    return CheckOutcome::Fail("there is no table t_news in database " +
                              state.settings.database.database);
  }
  std::map<std::string, std::string> types;
  for (const db::Connection::Row& row : *rows) {
    // A cell can be NULL, so both are tested before they are read; a row left out here makes its
    // column count as missing below.
    if (row.size() == 2 && row[0] && row[1]) types[*row[0]] = *row[1];
  }
  std::string detail;
  for (const char* column : {"id", "url", "brief", "status", "content"}) {
    auto found = types.find(column);
    if (found == types.end()) return CheckOutcome::Fail(std::string("no column ") + column);
    // The string_view makes this a comparison of characters; two char pointers would be compared
    // by address.
    const bool id = std::string_view(column) == "id";
    if (id ? !IsIntegerType(found->second) : !IsTextType(found->second)) {
      return CheckOutcome::Fail(std::string("column ") + column + " is " + found->second +
                                (id ? ", not an integer" : ", not text"));
    }
    if (!detail.empty()) detail += ", ";
    detail += std::string(column) + " " + found->second;
  }
  // A returned value is the failure. It comes after the loop, so a missing column or a wrong type
  // is reported first, by name.
  if (base::MaybeError carried = db::CheckTextColumns(connection)) {
    return CheckOutcome::Fail(carried->text);
  }
  // A session value, so it has to be asked on the connection being checked.
  base::Result<std::string> charset = connection.QueryValue("SELECT @@character_set_client");
  if (!charset) return CheckOutcome::Fail(charset.error().text);
  return CheckOutcome::Ok(detail + "; connection character set " + *charset);
}

// Works on the shared connection, so the transaction it opens has to be closed again before the
// claims check uses that connection.
CheckOutcome CheckPrivileges(CheckState& state) {
  if (!state.connection) return NoConnection();
  db::Connection& connection = *state.connection;
  // Statements that touch no row, in a transaction rolled back: the server
  // checks the privilege all the same.
  struct Probe {
    const char* privilege;
    const char* sql;
  };
  // Each statement names every column involved, because privileges can be granted column by
  // column. ON DUPLICATE KEY UPDATE needs the update privilege as well as insert, so a user with
  // only select and insert gets "no update, no insert".
  static const Probe kProbes[] = {
      {"select", "SELECT `id`, `url`, `brief`, `status`, `content` FROM `t_news` WHERE FALSE"},
      {"update",
       "UPDATE `t_news` SET `url` = `url`, `brief` = `brief`, `status` = `status`, "
       "`content` = `content` WHERE FALSE"},
      {"insert",
       "INSERT INTO `t_news` (`url`, `brief`, `status`, `content`, `id`) SELECT `url`, "
       "`brief`, `status`, `content`, `id` FROM `t_news` WHERE FALSE ON DUPLICATE KEY UPDATE "
       "`status` = VALUES(`status`)"},
  };
  if (base::MaybeError error = connection.Execute("START TRANSACTION")) {
    return CheckOutcome::Fail(error->text);
  }
  std::string missing, first_error;
  for (const Probe& probe : kProbes) {
    // Any error counts as the privilege missing; the text of the first one is kept to show the
    // actual cause. The loop goes on, so that one line names all that failed.
    if (base::MaybeError error = connection.Execute(probe.sql)) {
      missing += missing.empty() ? "no " : ", no ";
      missing += probe.privilege;
      if (first_error.empty()) first_error = error->text;
    }
  }
  // Runs even when probes failed, and its own error is reported only when none did.
  base::MaybeError rollback = connection.Execute("ROLLBACK");
  if (!missing.empty()) return CheckOutcome::Fail(missing + ": " + first_error);
  if (rollback) return CheckOutcome::Fail(rollback->text);
  return CheckOutcome::Ok("select, update and insert on t_news");
}

CheckOutcome CheckChatService(CheckState& state) {
  const ChatSettings& chat = state.settings.chat;
  // For printing only; the request below uses the unredacted URL.
  const std::string shown_url = base::RedactUrl(ModelsUrl(chat));
  net::Request request;
  request.url = ModelsUrl(chat);
  // A service that needs no key gets no Authorization header, rather than an empty bearer token.
  if (!chat.api_key.empty()) {
    request.headers.push_back(net::Header{"Authorization", "Bearer " + chat.api_key});
  }
  request.headers.push_back(net::Header{"Accept", "application/json"});
  request.timeout = kCheckBound;
  request.max_body_bytes = kModelListBytes;
  net::Exchange exchange = net::Send(request);
  if (!exchange.response) {
    const std::string text =
        exchange.error ? exchange.error->text : "Get \"" + shown_url + "\": no answer";
    return CheckOutcome::Fail(Hidden(text, chat.api_key));
  }
  const net::Response& response = *exchange.response;
  // A service may answer chat requests without offering a model list, so these two statuses prove
  // nothing against the set-up.
  if (response.status == 404 || response.status == 405) {
    return CheckOutcome::NotChecked("the service lists no models: " + shown_url + " answers " +
                                    std::to_string(response.status));
  }
  if (response.status < 200 || response.status > 299) {
    return CheckOutcome::Fail(
        Hidden(shown_url + ": error, status code: " + std::to_string(response.status) +
                   ", message: " + openai::ReadErrorMessage(response.body, chat.api_key),
               chat.api_key));
  }
  // A response can come with an error. The status was judged first, as it says more about the
  // cause; with a good status the error still fails the check, before the body is parsed.
  if (exchange.error) return CheckOutcome::Fail(Hidden(exchange.error->text, chat.api_key));
  base::Result<std::vector<std::string>> ids = ModelIds(response.body);
  if (!ids) return CheckOutcome::Fail(shown_url + ": " + ids.error().text);
  for (const std::string& id : *ids) {
    // The match is exact, case included.
    if (id == chat.model)
      return CheckOutcome::Ok("model " + chat.model + " listed at " + shown_url);
  }
  std::string listed;
  // With seven models listed, five are named and "and 2 more" follows. The ids come from the
  // service, so each is kept to one line.
  for (size_t i = 0; i < ids->size() && i < kModelsShown; ++i) {
    listed += (i == 0 ? "" : ", ") + OneLine((*ids)[i]);
  }
  if (ids->size() > kModelsShown) {
    listed += " and " + std::to_string(ids->size() - kModelsShown) + " more";
  }
  return CheckOutcome::Fail(
      Hidden("model " + chat.model + " is not listed at " + shown_url +
                 (ids->empty() ? std::string(" (the list is empty)") : "; listed: " + listed),
             chat.api_key));
}

CheckOutcome CheckClaims(CheckState& state) {
  if (!state.connection) return NoConnection();
  // A returned value is the reason why claims cannot be held; nothing returned means they can.
  if (base::MaybeError why =
          queue::ServerCannotHoldClaims(*state.connection, state.settings.database)) {
    return CheckOutcome::Fail(why->text);
  }
  return CheckOutcome::Ok("named locks work, wsrep_on is off");
}

std::vector<CheckStep> CheckSteps(const Settings& settings) {
  // The database check must stay ahead of those that use its connection. CheckStep keeps only a
  // view of the name, so names must be literals or otherwise outlive the steps.
  std::vector<CheckStep> steps = {
      {"settings", CheckSettings},     {"database", CheckDatabase},        {"table", CheckTable},
      {"privileges", CheckPrivileges}, {"chat service", CheckChatService},
  };
  if (settings.shared_queue) steps.push_back({"claims", CheckClaims});
  return steps;
}

}  // namespace ops
