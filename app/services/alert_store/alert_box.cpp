#include "alert_box.h"

#include "core/logging.h"
#include "core/private_files.h"

#include <QDateTime>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QThread>
#include <QTimerEvent>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include <sqlite3.h>

namespace {

std::unique_ptr<AlertBox> &openStore() {
    static std::unique_ptr<AlertBox> store;
    return store;
}

/// Why a store could not be opened: damage (the file is no database, or SQLite reports it damaged)
/// or anything else (locked by another process past the busy time-out, no permission, disk full …),
/// where the file must stay exactly as it is.
/// NotWritable: this user may not write the file or its folder (a read-only disk or folder).
enum class OpenFault { None, Damaged, Unavailable, NotWritable };

OpenFault classify(int code) {
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return OpenFault::Damaged;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM)
        return OpenFault::NotWritable;
    return OpenFault::Unavailable;
}

sqlite3 *openDatabase(const QString &path, int busyTimeoutMs, QString &problem, OpenFault &fault) {
    fault = OpenFault::Unavailable;
    // SQLite gives the journal files the database file's permissions: an owner-only database keeps
    // its WAL and shared memory owner-only too. Files of older versions are made private here.
    if (!privateFiles::create(path)) {
        problem = QStringLiteral("cannot create the file");
        fault = OpenFault::NotWritable;
        return nullptr;
    }
    for (const char *suffix : {"-wal", "-shm"})
        privateFiles::restrict(path + QLatin1String(suffix));
    sqlite3 *db = nullptr;
    const int opened =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        fault = classify(opened);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another connection may hold the file for a moment (a write, a checkpoint): wait for it.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    auto failed = [&](int code) {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
        fault = classify(code);
        sqlite3_close(db);
        return nullptr;
    };
    // WAL keeps every committed write through a crash of the process.
    int code =
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return failed(code);
    // The quick check answers "ok" or one row per fault it found.
    QStringList findings;
    code = sqlite3_exec(
        db, "PRAGMA quick_check;",
        [](void *out, int columns, char **values, char **) {
            if (columns > 0 && values[0])
                static_cast<QStringList *>(out)->append(QString::fromUtf8(values[0]));
            return 0;
        },
        &findings, nullptr);
    if (code != SQLITE_OK)
        return failed(code);
    if (findings != QStringList{QStringLiteral("ok")}) {
        problem = QStringLiteral("the integrity check found damage: ") +
                  findings.mid(0, 3).join(QStringLiteral("; "));
        fault = OpenFault::Damaged;
        sqlite3_close(db);
        return nullptr;
    }
    code = sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS alertBox (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT "
                        "NULL) WITHOUT ROWID;",
                        nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return failed(code);
    fault = OpenFault::None;
    return db;
}

/// The store at @p path for reading only (a folder or file this user may not write): rows as they
/// are, journal included when it can be read. Null when it cannot be read either.
sqlite3 *openReadOnly(const QString &path, QString &problem) {
    if (!QFileInfo::exists(path))
        return nullptr;
    // Reading a journalled store needs its shared index, which a folder that takes nothing cannot
    // get; as a last resort the file is read as it stands, without what only the journal holds.
    const QByteArray uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8();
    for (const char *query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QByteArray(uri + query).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM alertBox;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (std::strstr(query, "immutable") && QFileInfo(path + QStringLiteral("-wal")).size() > 0)
                qCWarning(lcAlertStore)
                    << "The alert store's journal cannot be read: its latest alerts are not shown";
            return db;
        }
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
    }
    return nullptr;
}

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

} // namespace

AlertBox::AlertBox(sqlite3 *db, QString path)
    : QObject(nullptr)
    , m_db(db)
    , m_path(std::move(path)) {
    // Replaces SQLite's own copy of the journal into the file, which runs inside the commit.
    sqlite3_wal_hook(m_db, &AlertBox::journalGrew, this);
}

AlertBox::~AlertBox() {
    commitSoon();
    if (!m_unkept.isEmpty())
        commit({}, true); // a last try for what is held in memory
    if (!m_unkept.isEmpty())
        qCCritical(lcAlertStore) << "The store closes with" << m_unkept.size()
                                 << "alerts held in memory that could not be stored: they are lost";
    awaitCheckpoint();
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_select);
    sqlite3_close(m_db);
}

sqlite3_stmt *AlertBox::cached(sqlite3_stmt *&slot, const char *sql) const {
    if (!slot && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
        qCWarning(lcAlertStore).noquote() << "Alert store:" << QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(slot);
        slot = nullptr;
        return nullptr;
    }
    sqlite3_reset(slot); // every parameter is bound again by the caller
    return slot;
}

int AlertBox::journalGrew(void *self, sqlite3 *, const char *, int pages) {
    auto *box = static_cast<AlertBox *>(self);
    if (pages < kCheckpointPages || box->m_checkpoint)
        return SQLITE_OK;
    // A connection of its own copies what is committed, alongside the writes that follow here: a
    // passive copy waits for no reader and no writer, and a later one takes what it left.
    auto copied = std::make_shared<std::atomic<int>>(-1); // pages copied; -1 when it failed
    QThread *thread = QThread::create([path = box->m_path, copied] {
        sqlite3 *db = nullptr;
        int journal = 0;
        int pages = 0;
        // The connection reads the file (and learns that it keeps a journal) before it copies.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_busy_timeout(db, kBusyTimeoutMs) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &journal, &pages) ==
                SQLITE_OK &&
            pages >= 0) {
            copied->store(pages);
        } else {
            qCWarning(lcAlertStore).noquote() << "Alert store: the journal could not be copied into the file:"
                                              << QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        }
        sqlite3_close(db);
    });
    box->m_checkpoint = thread;
    // Delivered only while the thread object lives: the store deletes it when it closes.
    connect(thread, &QThread::finished, thread, [box, thread, copied] {
        thread->deleteLater();
        if (*copied >= 0)
            Q_EMIT box->checkpointed(*copied);
    });
    thread->start(QThread::LowPriority);
    return SQLITE_OK;
}

void AlertBox::awaitCheckpoint() {
    if (QThread *thread = m_checkpoint.data()) {
        thread->wait();
        delete thread;
    }
}

void AlertBox::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_soonTimer)
        commitSoon();
    else if (event->timerId() == m_retryTimer)
        commit({}, true); // the writes held in memory, again
    else
        QObject::timerEvent(event);
}

std::unique_ptr<AlertBox> AlertBox::open(const QString &directory, int busyTimeoutMs) {
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(QStringLiteral("alertBox.sqlite"));
    QString problem;
    OpenFault fault = OpenFault::None;
    if (sqlite3 *db = openDatabase(path, busyTimeoutMs, problem, fault))
        return std::unique_ptr<AlertBox>(new AlertBox(db, path));
    if (fault != OpenFault::Damaged) {
        // A store this user may read but not write (a read-only folder or disk): its rows show, and
        // new alerts are held in memory as on a full disk.
        QString readProblem;
        if (sqlite3 *db = fault == OpenFault::NotWritable ? openReadOnly(path, readProblem) : nullptr) {
            qCWarning(lcAlertStore).noquote()
                << QStringLiteral("The alert store %1 can only be read (%2): new alerts are held in memory")
                       .arg(path, problem);
            return std::unique_ptr<AlertBox>(new AlertBox(db, path));
        }
        // Locked, unreadable for this user, a full disk: the file and its journal stay untouched (the
        // journal may hold acknowledged alerts), and the client goes on without a store.
        qCCritical(lcAlertStore).noquote()
            << QStringLiteral("Cannot open the alert store %1 (%2); it is left as it is").arg(path, problem);
        return nullptr;
    }

    // A damaged store is kept for inspection, with its journal, and a new store is made.
    const QString aside = path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!QFile::rename(path, aside)) {
        qCCritical(lcAlertStore).noquote()
            << QStringLiteral(
                   "The alert store %1 is damaged (%2) and cannot be moved aside; it is left as it is")
                   .arg(path, problem);
        return nullptr;
    }
    if (QFile::exists(path + QStringLiteral("-wal")))
        QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm")); // an index of the journal, rebuilt from it
    qCWarning(lcAlertStore).noquote()
        << QStringLiteral("Cannot open the alert store %1 (%2); it is kept as %3 and a new store is made")
               .arg(path, problem, aside);
    if (sqlite3 *db = openDatabase(path, busyTimeoutMs, problem, fault))
        return std::unique_ptr<AlertBox>(new AlertBox(db, path));
    qCCritical(lcAlertStore).noquote() << "Cannot create the alert store" << path << problem;
    return nullptr;
}

bool AlertBox::exec(const char *sql) const {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    qCWarning(lcAlertStore).noquote() << "Alert store:" << QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    return false;
}

void AlertBox::putSoon(const QString &key, const AlertBoxHive &record) {
    if (!m_soonTimer)
        m_soonTimer = startTimer(kSoonMs, Qt::CoarseTimer);
    m_soon.append({key, record});
}

bool AlertBox::commitSoon() const {
    if (m_soonTimer) {
        const_cast<AlertBox *>(this)->killTimer(m_soonTimer);
        m_soonTimer = 0;
    }
    if (m_soon.isEmpty())
        return true;
    return commit(std::exchange(m_soon, {}), true);
}

bool AlertBox::commit(const QList<QPair<QString, AlertBoxHive>> &writes, bool holdOnFailure) const {
    auto *self = const_cast<AlertBox *>(this);
    // The unread count moves by what the new writes change: each record it replaces (one held in
    // memory counts already), and itself.
    int delta = 0;
    if (m_unread) {
        QHash<QString, bool> unreadBefore;
        for (const auto &[key, record] : writes) {
            if (!unreadBefore.contains(key)) {
                const std::optional<AlertBoxHive> old = load(key);
                unreadBefore.insert(key, old && !old->isRead);
            }
            delta += (record.isRead ? 0 : 1) - (unreadBefore.value(key) ? 1 : 0);
            unreadBefore.insert(key, !record.isRead);
        }
    }
    const int held = int(m_unkept.size());
    bool ok = exec("BEGIN IMMEDIATE");
    for (auto it = m_unkept.cbegin(); ok && it != m_unkept.cend(); ++it)
        ok = self->write(it.key(), it.value());
    for (const auto &[key, record] : writes) {
        if (!ok)
            break;
        ok = self->write(key, record);
    }
    ok = ok && exec("COMMIT");
    if (!ok) {
        if (!sqlite3_get_autocommit(m_db)) // a failed commit may have ended the transaction itself
            exec("ROLLBACK");
        if (!holdOnFailure) {
            qCCritical(lcAlertStore) << "The store could not keep" << writes.size() << "alerts";
            return false;
        }
        for (const auto &[key, record] : writes)
            m_unkept.insert(key, record);
        if (!m_retryTimer)
            m_retryTimer = self->startTimer(kRetryMs, Qt::CoarseTimer);
        if (held == 0)
            qCCritical(lcAlertStore)
                << "The store cannot take new alerts (a full or read-only disk?): they are "
                   "held in memory and stored once it can";
    } else if (held > 0) {
        m_unkept.clear();
        self->killTimer(std::exchange(m_retryTimer, 0));
        qCInfo(lcAlertStore) << "The store takes alerts again:" << held << "held in memory are stored now";
    }
    for (const auto &[key, record] : writes)
        Q_EMIT self->stored(key, record);
    if (m_unread)
        m_unread = *m_unread + delta;
    if (!writes.isEmpty())
        Q_EMIT self->changed();
    if (m_unread && delta != 0)
        Q_EMIT self->unreadCountChanged(*m_unread);
    if ((held == 0) != m_unkept.isEmpty())
        Q_EMIT self->keepsNewAlertsChanged(m_unkept.isEmpty());
    return ok;
}

bool AlertBox::keep(const QString &key, const AlertBoxHive &record) {
    commitSoon();
    return commit({{key, record}}, true);
}

bool AlertBox::put(const QString &key, const AlertBoxHive &record) {
    // Stored now, after any writes that wait; a write that fails here is the caller's to handle.
    commitSoon();
    return commit({{key, record}}, false);
}

bool AlertBox::write(const QString &key, const AlertBoxHive &record) {
    sqlite3_stmt *insert = cached(m_insert, "INSERT OR REPLACE INTO alertBox (key, value) VALUES (?1, ?2)");
    if (!insert)
        return false;
    const QByteArray k = key.toUtf8();
    const QByteArray v = record.encode();
    sqlite3_bind_text(insert, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, v.constData(), int(v.size()), SQLITE_STATIC);
    const int code = sqlite3_step(insert);
    sqlite3_reset(insert); // the bound texts go out of scope here
    if (code != SQLITE_DONE) {
        qCWarning(lcAlertStore).noquote()
            << "Cannot store alert" << key << QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

int AlertBox::unreadCount() const {
    commitSoon();
    if (!m_unread) {
        const QList<AlertBoxHive> records = readAll();
        m_unread = int(
            std::count_if(records.cbegin(), records.cend(), [](const AlertBoxHive &r) { return !r.isRead; }));
    }
    return *m_unread;
}

void AlertBox::afterWrite() {
    const std::optional<int> before = m_unread;
    m_unread.reset();
    const int now = unreadCount();
    Q_EMIT changed();
    if (before != now)
        Q_EMIT unreadCountChanged(now);
}

bool AlertBox::markAllAsRead() {
    commitSoon();
    // Each unread record under its own key; unreadable ones stay as they are.
    QList<QPair<QString, AlertBoxHive>> unread;
    {
        Statement s(m_db, "SELECT key, value FROM alertBox ORDER BY key");
        while (s && sqlite3_step(s.stmt) == SQLITE_ROW) {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(s.stmt, 1));
            try {
                AlertBoxHive record =
                    AlertBoxHive::decode(QByteArrayView(bytes, sqlite3_column_bytes(s.stmt, 1)));
                if (!record.isRead)
                    unread.append(
                        {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0))),
                         record});
            } catch (const AlertRecordError &) {
            }
        }
    }
    // Writes held in memory are marked there; they reach the file with the others.
    bool heldChanged = false;
    for (AlertBoxHive &held : m_unkept)
        heldChanged = !std::exchange(held.isRead, true) || heldChanged;
    if (unread.isEmpty()) {
        if (heldChanged) {
            Q_EMIT markedAllRead();
            afterWrite();
        }
        return true;
    }
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (auto &[key, record] : unread) {
        record.isRead = true;
        ok = write(key, record) && ok;
    }
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        qCWarning(lcAlertStore) << "Cannot mark the alerts read; the store is unchanged";
        return false;
    }
    Q_EMIT markedAllRead();
    afterWrite();
    return true;
}

std::optional<QString> AlertBox::acceptInvitation(std::optional<qint64> userId,
                                                  std::optional<qint64> channelId) {
    std::optional<AlertBoxHive> invitation = get(alertKey(userId, "invite", channelId));
    if (!invitation)
        return std::nullopt;
    invitation->isRead = true;
    invitation->isAccepted = true;
    if (invitation->data)
        invitation->data->insert(QStringLiteral("isSubscribed"), true);
    // Its key is its id: the record keeps its place.
    if (!put(invitation->id, *invitation)) {
        qCWarning(lcAlertStore).noquote()
            << QStringLiteral("The invitation %1 could not be marked accepted").arg(invitation->id);
        return std::nullopt;
    }
    return invitation->id;
}

bool AlertBox::putAt(int index, const AlertBoxHive &record) {
    const QStringList all = keys();
    if (index < 0 || index >= all.size())
        return false;
    return put(all[index], record);
}

std::optional<AlertBoxHive> AlertBox::get(const QString &key) const {
    commitSoon();
    return load(key);
}

std::optional<AlertBoxHive> AlertBox::load(const QString &key) const {
    if (const auto held = m_unkept.constFind(key); held != m_unkept.cend())
        return *held;
    sqlite3_stmt *select = cached(m_select, "SELECT value FROM alertBox WHERE key = ?1");
    if (!select)
        return std::nullopt;
    const QByteArray k = key.toUtf8();
    sqlite3_bind_text(select, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    // Reset as it leaves: the statement holds no read of the file between loads.
    const auto done = qScopeGuard([select] { sqlite3_reset(select); });
    if (sqlite3_step(select) != SQLITE_ROW)
        return std::nullopt;
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(select, 0));
    try {
        return AlertBoxHive::decode(QByteArrayView(bytes, sqlite3_column_bytes(select, 0)));
    } catch (const AlertRecordError &e) {
        qCWarning(lcAlertStore).noquote()
            << QStringLiteral("The alert %1 cannot be read: %2").arg(key, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QList<AlertBoxHive> AlertBox::readAll() const {
    commitSoon();
    QList<AlertBoxHive> out;
    Statement s(m_db, "SELECT key, value FROM alertBox ORDER BY key");
    if (!s)
        return out;
    // Writes held in memory take their keys' places, in key order.
    auto held = m_unkept.cbegin();
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
        for (; held != m_unkept.cend() && held.key() < key; ++held)
            out.append(held.value());
        if (held != m_unkept.cend() && held.key() == key) {
            out.append((held++).value());
            continue;
        }
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(s.stmt, 1));
        const int size = sqlite3_column_bytes(s.stmt, 1);
        try {
            out.append(AlertBoxHive::decode(QByteArrayView(bytes, size)));
        } catch (const AlertRecordError &e) {
            qCWarning(lcAlertStore).noquote() << QStringLiteral("Skipping the unreadable alert %1: %2")
                                                     .arg(key, QString::fromUtf8(e.what()));
        }
    }
    for (; held != m_unkept.cend(); ++held)
        out.append(held.value());
    return out;
}

QStringList AlertBox::keys() const {
    commitSoon();
    QStringList out;
    Statement s(m_db, "SELECT key FROM alertBox ORDER BY key");
    while (s && sqlite3_step(s.stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
    if (!m_unkept.isEmpty()) { // with the keys of the writes held in memory, in key order
        out += m_unkept.keys();
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

int AlertBox::count() const {
    if (!m_unkept.isEmpty())
        return int(keys().size());
    commitSoon();
    Statement s(m_db, "SELECT COUNT(*) FROM alertBox");
    return s && sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int(s.stmt, 0) : 0;
}

void AlertBox::dropUnkept() {
    if (m_unkept.isEmpty())
        return;
    qCWarning(lcAlertStore) << m_unkept.size()
                            << "alerts held in memory are dropped with the store's records";
    m_unkept.clear();
    killTimer(std::exchange(m_retryTimer, 0));
    Q_EMIT keepsNewAlertsChanged(true);
}

bool AlertBox::clear() {
    commitSoon();
    dropUnkept();
    if (!exec("DELETE FROM alertBox"))
        return false;
    Q_EMIT cleared();
    afterWrite();
    return true;
}

bool AlertBox::wipe() {
    commitSoon();
    dropUnkept();
    awaitCheckpoint();
    // Deleted cells and pages are zeroed; VACUUM leaves no free page holding old records; the
    // truncating checkpoint moves all of it into the file and empties the journal.
    bool ok = exec("PRAGMA secure_delete=ON;") && exec("DELETE FROM alertBox;") && exec("VACUUM;");
    int logFrames = 0;
    int checkpointed = 0;
    const int code =
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
    if (code != SQLITE_OK) {
        qCWarning(lcAlertStore).noquote()
            << "Alert store: the journal could not be emptied:" << QString::fromUtf8(sqlite3_errmsg(m_db));
        ok = false;
    }
    exec("PRAGMA secure_delete=OFF;");
    const QFileInfo file(m_path);
    const QStringList aside = file.dir().entryList({file.fileName() + QStringLiteral(".unreadable-*")},
                                                   QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : aside) {
        if (!QFile::remove(file.dir().filePath(name))) {
            qCWarning(lcAlertStore).noquote()
                << "Alert store: a set-aside copy could not be removed:" << name;
            ok = false;
        }
    }
    Q_EMIT cleared();
    afterWrite();
    return ok;
}

bool ensureBoxAlertInitialized(const QString &homeDirectory) {
    if (openStore()) {
        qCInfo(lcAlertStore) << "Alert box already open";
        return true;
    }
    openStore() = AlertBox::open(homeDirectory);
    if (openStore())
        qCInfo(lcAlertStore).noquote() << "Alert box opened:" << openStore()->filePath();
    return openStore() != nullptr;
}

AlertBox *boxAlerts() {
    return openStore().get();
}

void closeBoxAlerts() {
    openStore().reset();
}
