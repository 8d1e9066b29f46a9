/*
 * Wraps an SQLite connection so that errors arrive as exceptions and handles are released by
 * destructors. A Statement prepares its text on a Database, binds the values and is stepped
 * through next(); a Transaction brackets a scope with a savepoint. Both keep a reference to the
 * Database, so they must end before it does.
 */
#include "sql.h"

#include <sqlite3.h>

namespace sql {

Database::Database(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The destructor
        // won't run after a throw here.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("cannot open %1: %2").arg(path, message).toStdString());
    }
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite keeps this setting per connection, so each open has to repeat it.
    exec("PRAGMA foreign_keys = ON");
    // Write-ahead logging needs a file.
    if (path != QLatin1String(":memory:")) {
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
    }
}

Database::~Database() {
    // sqlite3_close() refuses while statements are still open.
    sqlite3_close(m_db);
}

void Database::fail(const char *what) const {
    throw Error(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

void Database::exec(const char *text) {
    char *message = nullptr;
    if (sqlite3_exec(m_db, text, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string error = message ? message : "unknown error";
        sqlite3_free(message);
        throw Error(error);
    }
}

qint64 Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}
int Database::changes() const {
    return sqlite3_changes(m_db);
}

// A NULL answer also gives 0, the same as no row.
qint64 Database::scalar(const char *text, std::initializer_list<QVariant> values) {
    Statement s(*this, text, values);
    return s.next() ? s.integer(0) : 0;
}

Statement::Statement(Database &db, const char *text, std::initializer_list<QVariant> values)
    : m_db(db) {
    if (sqlite3_prepare_v2(db.handle(), text, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail("prepare");
    int index = 1;
    for (const QVariant &value : values) {
        int rc = SQLITE_OK;
        // A QVariant with a null QString inside is bound as empty text; pass an empty QVariant for
        // NULL.
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray utf8 = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 ends with this block.
            rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
        } else {
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        }
        if (rc != SQLITE_OK) {
            // The destructor doesn't run when a constructor throws.
            sqlite3_finalize(m_stmt);
            db.fail("bind");
        }
        ++index;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

bool Statement::next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail("step");
}

void Statement::run() {
    while (next()) {
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const {
    // Fetched before the length, so that sqlite3_column_bytes() counts UTF-8 bytes.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant Statement::optionalInteger(int column) const {
    return isNull(column) ? QVariant() : QVariant(integer(column));
}

QVariant Statement::optionalText(int column) const {
    return isNull(column) ? QVariant() : QVariant(text(column));
}

// Savepoints nest, so a change made of smaller changes is still one transaction.
Transaction::Transaction(Database &db)
    : m_db(db) {
    // Nested savepoints share this name and SQLite picks the innermost, so they must end in
    // reverse order.
    m_db.exec("SAVEPOINT change");
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            // ROLLBACK TO leaves the savepoint open, hence the RELEASE.
            m_db.exec("ROLLBACK TO change; RELEASE change");
        } catch (const Error &) {
            // nothing more to undo
        }
    }
}

void Transaction::commit() {
    m_db.exec("RELEASE change");
    // Set only after the release worked, so a failed commit is still rolled back.
    m_done = true;
}

} // namespace sql
