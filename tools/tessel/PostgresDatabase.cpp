// PostgresDatabase.cpp - connecting to PostgreSQL and running scripts.
#include "tools/tessel/PostgresDatabase.h"

namespace {

struct ResultClear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// Notices (such as those of CREATE TABLE) are no concern of the tool's user.
void IgnoreNotice(void*, const char*) {}

// libpq's messages end with a line break.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

bool PostgresDatabase::IsUri(const std::string& target) {
  return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string PostgresDatabase::Shown(const std::string& uri) {
  // scheme://user:password@host...: the password runs from the first ':'
  // after the scheme up to the '@' that ends the user part.
  const size_t start = uri.find("://");
  if (start == std::string::npos) return uri;
  const size_t at = uri.find('@', start + 3);
  const size_t slash = uri.find('/', start + 3);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return uri;
  const size_t colon = uri.find(':', start + 3);
  if (colon == std::string::npos || colon > at) return uri;
  return uri.substr(0, colon + 1) + "***" + uri.substr(at);
}

std::string PostgresDatabase::ErrorOf(const PGresult* result, const PGconn* conn) {
  if (result != nullptr) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) return primary;
    if (const char* message = PQresultErrorMessage(result); message != nullptr && *message != '\0') {
      return Trimmed(message);
    }
  }
  return conn != nullptr ? Trimmed(PQerrorMessage(conn)) : "no connection";
}

bool PostgresDatabase::Connect(const std::string& uri, std::string& error, const std::string& database) {
  // The URI is expanded as the first "dbname"; a second one names the
  // database alone.
  const char* keywords[] = {"dbname", "dbname", nullptr};
  const char* values[] = {uri.c_str(), database.empty() ? nullptr : database.c_str(), nullptr};
  if (database.empty()) keywords[1] = nullptr;
  m_conn.reset(PQconnectdbParams(keywords, values, 1));
  if (!m_conn) {
    error = "out of memory";
    return false;
  }
  if (PQstatus(m_conn.get()) != CONNECTION_OK) {
    error = Trimmed(PQerrorMessage(m_conn.get()));
    m_conn.reset();
    return false;
  }
  PQsetNoticeProcessor(m_conn.get(), IgnoreNotice, nullptr);
  // Texts travel as UTF-8, dates in ISO order, whatever the server's
  // defaults are.
  if (PQsetClientEncoding(m_conn.get(), "UTF8") != 0) {
    error = Trimmed(PQerrorMessage(m_conn.get()));
    m_conn.reset();
    return false;
  }
  if (!ExecuteScript("SET DateStyle = ISO, YMD; SET IntervalStyle = iso_8601", error)) {
    m_conn.reset();
    return false;
  }
  return true;
}

bool PostgresDatabase::ConnectReadOnly(const std::string& uri, std::string& error, const std::string& database) {
  if (!Connect(uri, error, database)) return false;
  if (ExecuteScript("SET default_transaction_read_only = on", error)) return true;
  m_conn.reset();
  return false;
}

bool PostgresDatabase::ExecuteScript(const std::string& script, std::string& error) const {
  if (!m_conn) {
    error = "no database is open";
    return false;
  }
  const Result result(PQexec(m_conn.get(), script.c_str()));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  error = ErrorOf(result.get(), m_conn.get());
  return false;
}
