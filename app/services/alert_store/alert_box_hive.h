#pragma once

#include "core/export.h"
#include "data/alert_box_hive.h"

#include <QList>
#include <QString>

#include <memory>

struct sqlite3;

/// @brief The alert store "alertBox": AlertBoxHive records under text keys, in key order, in one
/// SQLite file (WAL). A write returns once it is in the database: a killed process keeps it.
///
/// A record that cannot be read is skipped by readAll with one log line and stays in the file, so
/// one damaged record never hides the rest of the inbox. A file that SQLite cannot open is moved
/// aside and a new store is made.
class APP_EXPORT AlertBox {
public:
    ~AlertBox();
    AlertBox(const AlertBox &) = delete;
    AlertBox &operator=(const AlertBox &) = delete;

    /// Opens (or creates) the store in @p directory; null when even a fresh file cannot be made.
    [[nodiscard]] static std::unique_ptr<AlertBox> open(const QString &directory);

    /// Stores @p record under @p key, replacing any record there.
    bool put(const QString &key, const AlertBoxHive &record);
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

    [[nodiscard]] QString filePath() const { return m_path; }

private:
    AlertBox(sqlite3 *db, QString path);
    bool exec(const char *sql) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
};

/// Opens the alert store "alertBox" in @p homeDirectory (the user's documents folder) unless it is
/// open already; waited for by start-up. Answers whether the store is open.
APP_EXPORT bool ensureBoxAlertInitialized(const QString &homeDirectory);
/// The open alert store of the process; null before ensureBoxAlertInitialized.
APP_EXPORT AlertBox *boxAlerts();
/// Closes the process's store (tests reopen it as a new run would).
APP_EXPORT void closeBoxAlerts();
