#pragma once

#include "export.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// @brief The per-user preferences: typed values (text, text list, integer, boolean) under text keys,
/// kept in one JSON file that every write replaces atomically.
///
/// A get answers nothing when the key is absent or holds a value of another type. A file that cannot
/// be read counts as empty; it is moved aside (kept for inspection) with one log line, so the next
/// write starts a clean file. Writes are synchronous: when a setter returns, the value is on disk.
class APP_EXPORT Preferences {
public:
    /// Keys used by the client.
    static constexpr auto kUser = "user";
    static constexpr auto kJwt = "jwt";
    static constexpr auto kTopics = "topics";
    static constexpr auto kUserId = "userId";
    static constexpr auto kNotificationsEnabled = "notifications_enabled";

    /// Opens the store kept in @p filePath (created on the first write).
    explicit Preferences(QString filePath);

    /// The store's file in the user's application data folder.
    [[nodiscard]] static QString defaultFilePath();

    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] bool containsKey(const QString &key) const { return m_values.contains(key); }

    /// Each setter writes the whole store and answers whether it reached the disk; on failure the
    /// in-memory value is left as it was.
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    bool setInt(const QString &key, qint64 value);
    bool setBool(const QString &key, bool value);
    bool remove(const QString &key);
    /// Removes every key.
    bool clear();
    /// Removes the copies of unreadable files set aside earlier; answers whether none is left.
    bool removeUnreadableCopies();

    /// Appends @p topic to the "topics" list unless it is there already; writes the list back.
    bool addTopic(const QString &topic);
    /// Removes the first entry equal to @p topic from the "topics" list; writes the list back.
    bool removeTopic(const QString &topic);

    [[nodiscard]] QString filePath() const { return m_path; }
    /// Changes with every write of this store (a clear included) and differs between stores: what a
    /// reader caches from a store is current while its revision is unchanged.
    [[nodiscard]] quint64 revision() const { return m_revision; }

    /// The store the running client uses (set at start-up); null before.
    [[nodiscard]] static Preferences *global();
    static void setGlobal(std::unique_ptr<Preferences> preferences);

private:
    bool write(const QJsonObject &values);
    void load();

    QString m_path;
    QJsonObject m_values;
    quint64 m_revision = 0;
};
