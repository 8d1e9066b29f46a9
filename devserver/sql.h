#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

/// @brief A small RAII wrapper over one SQLite connection; every statement is prepared with bound
/// values, never built from input text.
namespace sql {

/// Raised on any SQLite failure; the backend answers 500 for it and rolls the transaction back.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database;

/// One prepared statement with its bound values.
class Statement {
public:
    Statement(Database &db, const char *text, std::initializer_list<QVariant> values = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    /// Steps once; true while there is a row.
    bool next();
    /// Runs a statement that gives no rows.
    void run();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    /// Null for a NULL column, else the integer.
    [[nodiscard]] QVariant optionalInteger(int column) const;
    [[nodiscard]] QVariant optionalText(int column) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    /// Opens (or creates) @p path; ":memory:" for a database that lives with the process.
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const char *text);
    [[nodiscard]] qint64 lastInsertId() const;
    [[nodiscard]] int changes() const;
    /// A single integer answer (0 when there is no row).
    qint64 scalar(const char *text, std::initializer_list<QVariant> values = {});

    [[nodiscard]] sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(const char *what) const;

private:
    sqlite3 *m_db = nullptr;
};

/// Rolls back at the end of the scope unless commit() ran (an exception leaves nothing behind).
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace sql
