#include "preferences.h"

#include <atomic>

#include "json_fields.h"
#include "logging.h"
#include "private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// A function-local static is built at its first use, so the holder does not depend on the order in
// which other files' statics are set up.
std::unique_ptr<Preferences> &globalPreferences() {
    static std::unique_ptr<Preferences> preferences;
    return preferences;
}
} // namespace

// Null until setGlobal has installed a store; the caller does not own the result.
Preferences *Preferences::global() {
    return globalPreferences().get();
}

// Destroys the store installed before, so pointers obtained earlier from global() must not be used
// afterwards.
void Preferences::setGlobal(std::unique_ptr<Preferences> preferences) {
    globalPreferences() = std::move(preferences);
}

namespace {
/// Revisions count across every store of the process: a store made anew never repeats one.
std::atomic<quint64> g_revisions{0};
} // namespace

Preferences::Preferences(QString filePath)
    : m_path(std::move(filePath))
    , m_revision(++g_revisions) {
    load();
}

// Qt derives this directory from the application and organization names, so they must be set
// before the call.
QString Preferences::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("shared_preferences.json"));
}

void Preferences::load() {
    QFile file(m_path);
    // A missing file is the normal first start: the store stays empty and nothing is logged.
    if (!file.exists())
        return;
    privateFiles::restrict(m_path); // the session and token are in it
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Text that parses but holds an array at the top level is also treated as unreadable,
        // since the store needs keys.
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString();
        else if (!doc.isObject())
            problem = QStringLiteral("not a JSON object");
        else
            m_values = doc.object();
        // Closed before the rename below, which Windows can refuse while the file is open.
        file.close();
    }
    if (problem.isEmpty())
        return;
    // Keep the unreadable file for inspection; the store starts empty.
    const QString aside = m_path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    // QFile::rename does not overwrite an existing file; when it fails, the warning leaves out the
    // part about the kept file.
    const bool moved = QFile::rename(m_path, aside);
    qCWarning(lcPreferences).noquote()
        << QStringLiteral("Cannot read the preferences file %1 (%2); starting with empty preferences%3")
               .arg(m_path, problem,
                    moved ? QStringLiteral(", the old file is kept as ") + aside : QString());
}

bool Preferences::write(const QJsonObject &values) {
    // Nothing changed and the file is there: it is not written (and synced to disk) again.
    if (values == m_values && QFileInfo::exists(m_path))
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPreferences).noquote()
            << "Cannot write the preferences file" << m_path << file.errorString();
        return false;
    }
    // The new file replaces the old one by a rename: it must be private before it is written to.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        qCWarning(lcPreferences).noquote()
            << "Cannot make the preferences file private" << m_path << file.errorString();
        file.cancelWriting();
        return false;
    }
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcPreferences).noquote()
            << "Cannot write the preferences file" << m_path << file.errorString();
        return false;
    }
    m_values = values;
    m_revision = ++g_revisions;
    return true;
}

// Values are not converted: a number stored under the key gives nothing, just as a missing key
// does.
std::optional<QString> Preferences::getString(const QString &key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const auto &element : v.toArray()) {
        // One element that is not a string makes the whole list count as absent, while an empty
        // array gives an empty list.
        if (!element.isString())
            return std::nullopt;
        out << element.toString();
    }
    return out;
}

std::optional<qint64> Preferences::getInt(const QString &key) const {
    const QJsonValue v = m_values.value(key);
    if (!json::isInteger(v))
        return std::nullopt;
    // toInteger covers 64 bits, so a time in milliseconds, which toInt could not hold, comes back
    // whole.
    return v.toInteger();
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

// Like the setters below, answers whether the value reached the file; on false the old value is
// still the one read.
bool Preferences::setString(const QString &key, const QString &value) {
    QJsonObject values = m_values;
    values.insert(key, value);
    return write(values);
}

bool Preferences::setStringList(const QString &key, const QStringList &value) {
    QJsonObject values = m_values;
    values.insert(key, QJsonArray::fromStringList(value));
    return write(values);
}

bool Preferences::setInt(const QString &key, qint64 value) {
    QJsonObject values = m_values;
    values.insert(key, value);
    return write(values);
}

bool Preferences::setBool(const QString &key, bool value) {
    QJsonObject values = m_values;
    values.insert(key, value);
    return write(values);
}

// Removing a key that is not there still rewrites the file and takes a new revision.
bool Preferences::remove(const QString &key) {
    QJsonObject values = m_values;
    values.remove(key);
    return write(values);
}

// The file stays, holding an empty object; copies set aside by load are left to
// removeUnreadableCopies.
bool Preferences::clear() {
    return write(QJsonObject());
}

bool Preferences::removeUnreadableCopies() {
    const QFileInfo file(m_path);
    bool ok = true;
    for (const QString &name : file.dir().entryList({file.fileName() + QStringLiteral(".unreadable-*")},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(file.dir().filePath(name))) {
            qCWarning(lcPreferences).noquote()
                << "A set-aside preferences file could not be removed:" << name;
            // Goes on with the remaining copies, so one failure does not keep the others; the
            // answer is true as well when there were none.
            ok = false;
        }
    }
    return ok;
}

bool Preferences::addTopic(const QString &topic) {
    QStringList topics = getStringList(QLatin1String(kTopics)).value_or(QStringList());
    if (!topics.contains(topic))
        topics.append(topic);
    // Written even when the topic was already there, so success always means that the list is in
    // the file.
    return setStringList(QLatin1String(kTopics), topics);
}

bool Preferences::removeTopic(const QString &topic) {
    QStringList topics = getStringList(QLatin1String(kTopics)).value_or(QStringList());
    // One removal is enough for a list built by addTopic, which adds no duplicates. Removing the
    // last topic stores an empty array, not a missing key.
    topics.removeOne(topic);
    return setStringList(QLatin1String(kTopics), topics);
}
