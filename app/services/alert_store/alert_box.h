#pragma once

#include "core/export.h"
#include "data/alert_box_hive.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class QThread;

/// @brief The alert store "alertBox": AlertBoxHive records under text keys, in key order, in one
/// SQLite file (WAL). A write returns once it is in the database: a killed process keeps it.
///
/// A record that cannot be read is skipped by readAll with one log line and stays in the file, so
/// one damaged record never hides the rest of the inbox. A file that SQLite reports damaged (or that
/// is no database) is moved aside with its journal and a new store is made; a file that cannot be
/// opened for any other reason (locked by another process, no permission) is left untouched.
///
/// The store is observable: changed() follows every write, and unreadCount() (records not read, of
/// every user) is kept with unreadCountChanged(), so the inbox and the side bar's new-alert dot
/// follow the store itself instead of being told by whoever wrote to it.
///
/// When the disk is full or cannot be written, the writes of putSoon() are not lost: they are held in
/// memory (reads see them, the watchers hear of them as of stored ones), keepsNewAlerts() turns false,
/// and they are written again every kRetryMs and with every later batch until they are in the file.
/// What the file held stays as it was.
class APP_EXPORT AlertBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool keepsNewAlerts READ keepsNewAlerts NOTIFY keepsNewAlertsChanged)
public:
    ~AlertBox() override;
    AlertBox(const AlertBox &) = delete;
    AlertBox &operator=(const AlertBox &) = delete;

    static constexpr int kBusyTimeoutMs = 5000;
    /// How long putSoon() gathers writes before it commits them.
    static constexpr int kSoonMs = 50;
    /// The journal pages after which its writes are copied into the database file: by a thread of
    /// its own, never inside a commit on the caller's thread (a copy writes and syncs the file, tens
    /// of milliseconds that a screen would show as a stalled frame).
    static constexpr int kCheckpointPages = 1000;
    /// How often writes that could not be stored are tried again.
    static constexpr int kRetryMs = 5000;
    /// Opens (or creates) the store in @p directory, waiting up to @p busyTimeoutMs for another
    /// connection that holds it; null when it stays unavailable or even a fresh file cannot be made.
    [[nodiscard]] static std::unique_ptr<AlertBox> open(const QString &directory,
                                                        int busyTimeoutMs = kBusyTimeoutMs);

    /// Stores @p record under @p key, replacing any record there.
    bool put(const QString &key, const AlertBoxHive &record);
    /// Stores @p record under @p key now, like put(); when the file cannot take it, it is held in memory
    /// and stored later, like putSoon()'s writes (an alert that arrived is never dropped). Answers
    /// whether it is in the file now.
    bool keep(const QString &key, const AlertBoxHive &record);
    /// Stores @p record under @p key together with the other such writes of the next kSoonMs: one
    /// transaction then, or before anything else reads or writes the store, or as it closes. A burst
    /// of notices costs one commit per batch instead of one per notice, and the watchers hear of the
    /// records together. It promises less than put(): the write is in the database only once that
    /// transaction has committed (a failure is logged).
    void putSoon(const QString &key, const AlertBoxHive &record);
    /// Stores @p record under the key at @p index of the key order.
    bool putAt(int index, const AlertBoxHive &record);
    /// The record under @p key; nothing when absent or unreadable.
    [[nodiscard]] std::optional<AlertBoxHive> get(const QString &key) const;
    /// Every readable record, in key order.
    [[nodiscard]] QList<AlertBoxHive> readAll() const;
    /// Every key, in key order (unreadable records included).
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] int count() const;
    bool clear();
    /// Removes every record so that none can be read back from the store's files: deleted content
    /// is overwritten, the file is compacted, its journal is emptied, and copies of a damaged store
    /// set aside earlier are removed. Answers whether all of it succeeded (a failure is logged).
    bool wipe();
    /// Marks every unread record read, in one transaction; answers whether it was written.
    bool markAllAsRead();
    /// Marks the stored invitation of @p userId to @p channelId accepted and read (its data says the
    /// user follows), in place. Answers the key written; nothing when there is no such invitation or
    /// the write failed (logged). An absent invitation is never written as an empty record.
    std::optional<QString> acceptInvitation(std::optional<qint64> userId, std::optional<qint64> channelId);
    /// Records not read yet, of every user.
    [[nodiscard]] int unreadCount() const;
    /// Whether new alerts reach the file; false while some are held in memory for want of space.
    [[nodiscard]] bool keepsNewAlerts() const { return m_unkept.isEmpty(); }
    /// The writes held in memory because the file could not take them.
    [[nodiscard]] int unkeptCount() const { return int(m_unkept.size()); }

    [[nodiscard]] QString filePath() const { return m_path; }

Q_SIGNALS:
    /// A write changed the store.
    void changed();
    /// One record was stored under @p key (before changed()): watchers that keep records in memory
    /// apply it alone.
    void stored(const QString &key, const AlertBoxHive &record);
    /// Every record is read now (before changed()).
    void markedAllRead();
    /// The store was emptied (before changed()).
    void cleared();
    void unreadCountChanged(int count);
    /// Writes could not be stored and are held in memory (false), or all of them are stored now (true).
    void keepsNewAlertsChanged(bool keeps);
    /// The journal's writes were copied into the database file in the background, @p pages of them
    /// (fewer than the journal holds while a reader still uses the older ones).
    void checkpointed(int pages);

private:
    AlertBox(sqlite3 *db, QString path);
    bool exec(const char *sql) const;
    /// Commits the writes putSoon() holds; answers whether they are in the database. Writes that fail
    /// are held in memory (with those held before) and tried again later.
    bool commitSoon() const;
    /// Commits @p writes in one transaction, after the writes held in memory; answers whether all are in
    /// the database. On failure @p writes are held in memory too when @p holdOnFailure, and dropped
    /// otherwise.
    bool commit(const QList<QPair<QString, AlertBoxHive>> &writes, bool holdOnFailure) const;
    [[nodiscard]] std::optional<AlertBoxHive> load(const QString &key) const;
    bool write(const QString &key, const AlertBoxHive &record);
    /// Counts again and tells the watchers.
    void afterWrite();
    /// Forgets the writes held in memory (the store is emptied).
    void dropUnkept();
    /// @p slot's statement for @p sql, prepared on first use; reset and ready to bind.
    sqlite3_stmt *cached(sqlite3_stmt *&slot, const char *sql) const;
    /// Commits what putSoon() gathered once its window has passed.
    void timerEvent(QTimerEvent *event) override;
    /// After each commit, with the journal's page count: starts a background copy once it is due.
    static int journalGrew(void *self, sqlite3 *db, const char *name, int pages);
    /// Waits for a background copy that runs.
    void awaitCheckpoint();

    sqlite3 *m_db = nullptr;
    QString m_path;
    mutable std::optional<int> m_unread;                // counted on first use, kept by every write
    mutable QList<QPair<QString, AlertBoxHive>> m_soon; // putSoon's writes not yet committed
    mutable int m_soonTimer = 0;                        // commits them when it fires
    mutable QMap<QString, AlertBoxHive> m_unkept;       // writes the file could not take yet, by key
    mutable int m_retryTimer = 0;                       // tries them again while there are any
    mutable sqlite3_stmt *m_insert = nullptr;           // prepared once, kept for every write
    mutable sqlite3_stmt *m_select = nullptr;           // prepared once, kept for every load
    QPointer<QThread> m_checkpoint;                     // the background copy that runs, if any
};

/// Opens the alert store "alertBox" in @p homeDirectory (the user's documents folder) unless it is
/// open already; waited for by start-up. Answers whether the store is open.
APP_EXPORT bool ensureBoxAlertInitialized(const QString &homeDirectory);
/// The open alert store of the process; null before ensureBoxAlertInitialized.
APP_EXPORT AlertBox *boxAlerts();
/// Closes the process's store (tests reopen it as a new run would).
APP_EXPORT void closeBoxAlerts();
