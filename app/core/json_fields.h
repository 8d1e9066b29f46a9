#pragma once

#include "date_time.h"
#include "export.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

/// @brief Raised by a record's fromJson when a present value has the wrong JSON type; names the
/// record and the key.
class APP_EXPORT RecordError : public std::runtime_error {
public:
    RecordError(const QString &record, const QString &key, const QString &expected);
    [[nodiscard]] QString record() const { return m_record; }
    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_record;
    QString m_key;
};

/// @brief A JSON object whose keys keep the order in which they were inserted.
///
/// QJsonObject sorts its keys; records write theirs in a fixed order, so they build one of these.
class APP_EXPORT JsonFields {
public:
    void insert(const QString &key, const QJsonValue &value);
    void insert(const QString &key, const JsonFields &nested);
    void insert(const QString &key, const std::optional<JsonFields> &nested);
    /// A list of ordered objects (each keeps its key order in toJsonText).
    void insert(const QString &key, const QList<JsonFields> &nestedList);

    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] int size() const { return int(m_entries.size()); }
    /// The value under @p key as a plain JSON value (nested objects included); undefined when absent.
    [[nodiscard]] QJsonValue value(const QString &key) const;
    [[nodiscard]] QJsonObject toObject() const;
    [[nodiscard]] QVariantMap toVariantMap() const;
    /// JSON text with the keys in their order, nested objects included.
    [[nodiscard]] QByteArray toJsonText() const;

private:
    struct Entry {
        QString key;
        QJsonValue value;
        std::shared_ptr<const JsonFields> nested; // set instead of value for an ordered nested object
        std::shared_ptr<const QList<JsonFields>> nestedList; // likewise for a list of them
        [[nodiscard]] QJsonValue plain() const;
    };
    std::vector<Entry> m_entries;
};

/// @brief Reads one record's fields from a decoded JSON object by the common rules: an absent or
/// null key leaves the field empty; a present value of another JSON type raises RecordError.
class APP_EXPORT JsonReader {
public:
    /// Reads @p object, naming @p record in its errors; both outlive the reader, which keeps no copy
    /// of either (one reader is made for every record read).
    JsonReader(const QJsonObject &object, const QString &record);
    JsonReader(QJsonObject &&, const QString &) = delete; // a temporary would not outlive it
    JsonReader(const QJsonObject &, QString &&) = delete;

    [[nodiscard]] std::optional<qint64> integer(const QString &key) const;
    [[nodiscard]] std::optional<QString> text(const QString &key) const;
    [[nodiscard]] std::optional<bool> boolean(const QString &key) const;
    /// Any JSON value, unchecked; absent reads as null.
    [[nodiscard]] QJsonValue any(const QString &key) const;
    [[nodiscard]] std::optional<DateTime> dateTime(const QString &key) const;
    /// Never null: absent or null gives an empty list; every element must be a string.
    [[nodiscard]] QStringList textList(const QString &key) const;
    /// Never null: absent or null gives an empty list; every element must be an integer.
    [[nodiscard]] QList<qint64> integerList(const QString &key) const;
    /// Never null: absent or null gives an empty list; elements of any type.
    [[nodiscard]] QJsonArray list(const QString &key) const;
    /// A date from a date or date-time text (the date part); nothing when absent or null.
    [[nodiscard]] std::optional<QDate> date(const QString &key) const;
    /// Never null: absent or null gives an empty list; every element must be an object.
    [[nodiscard]] QJsonArray objectList(const QString &key) const;
    /// A nested object; nothing when absent or null.
    [[nodiscard]] std::optional<QJsonObject> object(const QString &key) const;

    /// Checks the value under @p key as text(), textList() or integerList() would read it, without
    /// making the text or the list: throws the same RecordError.
    void checkText(const QString &key) const;
    void checkTextList(const QString &key) const;
    void checkIntegerList(const QString &key) const;

private:
    /// The value when present and not null.
    [[nodiscard]] std::optional<QJsonValue> present(const QString &key) const;
    /// The value when present and not null, after checking that it is a string.
    [[nodiscard]] std::optional<QJsonValue> presentText(const QString &key) const;
    /// The array when present and not null, after checking that it is one and that each element @p fits.
    [[nodiscard]] QJsonArray arrayOf(const QString &key, bool (*fits)(const QJsonValue &),
                                     const QString &expected) const;
    [[noreturn]] void fail(const QString &key, const QString &expected) const;

    const QJsonObject &m_object;
    const QString &m_record;
};

namespace json {
APP_EXPORT QJsonValue toValue(const std::optional<qint64> &v);
APP_EXPORT QJsonValue toValue(const std::optional<QString> &v);
APP_EXPORT QJsonValue toValue(const std::optional<bool> &v);
APP_EXPORT QJsonValue toValue(const std::optional<DateTime> &v);
APP_EXPORT QJsonValue toValue(const QStringList &v);
APP_EXPORT QJsonValue toValue(const QList<qint64> &v);
/// The text of member @p key of the JSON object @p objectText exactly as written there (its key order,
/// spacing and numbers untouched); nothing when the text is not an object or has no such member.
/// With duplicate keys the last one counts, as in QJsonDocument.
APP_EXPORT std::optional<QByteArray> rawMember(const QByteArray &objectText, const QString &key);
/// True for a JSON number that holds an integer (Qt keeps integers exact up to 64 bits).
APP_EXPORT bool isInteger(const QJsonValue &v);
/// @p text without the characters that change the direction of the text around them (embeddings,
/// overrides, isolates and directional marks): a name from the network shows its letters in their
/// order and cannot reverse the words after it.
APP_EXPORT QString withoutBidiControls(QString text);
/// Whether the member @p key holds a name or a description (the key says "name" or "desc"), whose
/// letters are shown as they stand: withoutBidiControls applies.
APP_EXPORT bool isShownAsLetters(const QString &key);
/// @p line with every embedding, override and isolate it opens closed at its end, so none reaches
/// the text that follows (a line of a notice joined to the next in a one-line preview).
APP_EXPORT QString withBidiClosed(const QString &line);
} // namespace json
