#pragma once

#include "json_fields.h"

#include <QDate>
#include <QJsonArray>

#include <array>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

/// @brief One field of a record: its JSON key and the member that holds it.
template <class R, class T> struct RecordField {
    const char *key;
    T R::*member;
};

template <class R, class T> constexpr RecordField<R, T> field(const char *key, T R::*member) {
    return {key, member};
}

/// A record type lists its fields once, in JSON order: static constexpr auto fields().
template <class R>
concept Record = requires {
    R::fields();
    R::recordName;
};

template <Record R> R recordFromJson(const QJsonObject &json);
template <Record R> void recordCheckJson(const QJsonObject &json);
template <Record R> JsonFields recordToJson(const R &record);

namespace json::detail {
// Reading one member by its type, by the common rules of JsonReader.
inline void read(const JsonReader &r, const QString &k, std::optional<qint64> &v) {
    v = r.integer(k);
}
inline void read(const JsonReader &r, const QString &k, std::optional<QString> &v) {
    v = r.text(k);
    // A name (of a channel, a person, a facility) or a description is shown as its letters stand:
    // no control in it may turn it around ("\u202egpj.exe" shown as "exe.jpg").
    if (v && json::isShownAsLetters(k))
        *v = json::withoutBidiControls(*v);
}
inline void read(const JsonReader &r, const QString &k, std::optional<bool> &v) {
    v = r.boolean(k);
}
inline void read(const JsonReader &r, const QString &k, std::optional<DateTime> &v) {
    v = r.dateTime(k);
}
inline void read(const JsonReader &r, const QString &k, QStringList &v) {
    v = r.textList(k);
    if (json::isShownAsLetters(k)) // the facility names of a channel
        for (QString &text : v)
            text = json::withoutBidiControls(text);
}
inline void read(const JsonReader &r, const QString &k, QList<qint64> &v) {
    v = r.integerList(k);
}
inline void read(const JsonReader &r, const QString &k, QJsonArray &v) {
    v = r.list(k);
}
inline void read(const JsonReader &r, const QString &k, QJsonValue &v) {
    v = r.any(k);
}
template <Record N> void read(const JsonReader &r, const QString &k, std::optional<N> &v) {
    if (const auto nested = r.object(k))
        v = recordFromJson<N>(*nested);
}
/// A list of nested records: absent or null gives an empty list; every element must be an object.
template <Record N> void read(const JsonReader &r, const QString &k, QList<N> &v) {
    v.clear();
    for (const QJsonValue &e : r.objectList(k))
        v.append(recordFromJson<N>(e.toObject()));
}
inline void read(const JsonReader &r, const QString &k, std::optional<QDate> &v) {
    v = r.date(k);
}

// Checking one member's value by its type, as read() would take it, without building the texts and
// lists (a type with a read() and no check() does not compile in recordCheckJson).
template <class T> using Is = std::type_identity<T>;
inline void check(const JsonReader &r, const QString &k, Is<std::optional<qint64>>) {
    (void)r.integer(k);
}
inline void check(const JsonReader &r, const QString &k, Is<std::optional<QString>>) {
    r.checkText(k);
}
inline void check(const JsonReader &r, const QString &k, Is<std::optional<bool>>) {
    (void)r.boolean(k);
}
inline void check(const JsonReader &r, const QString &k, Is<std::optional<DateTime>>) {
    (void)r.dateTime(k); // only a parse tells a date-time
}
inline void check(const JsonReader &r, const QString &k, Is<QStringList>) {
    r.checkTextList(k);
}
inline void check(const JsonReader &r, const QString &k, Is<QList<qint64>>) {
    r.checkIntegerList(k);
}
inline void check(const JsonReader &r, const QString &k, Is<QJsonArray>) {
    (void)r.list(k);
}
inline void check(const JsonReader &, const QString &, Is<QJsonValue>) {}
template <Record N> void check(const JsonReader &r, const QString &k, Is<std::optional<N>>) {
    if (const auto nested = r.object(k))
        recordCheckJson<N>(*nested);
}
template <Record N> void check(const JsonReader &r, const QString &k, Is<QList<N>>) {
    for (const QJsonValue &e : r.objectList(k))
        recordCheckJson<N>(e.toObject());
}
inline void check(const JsonReader &r, const QString &k, Is<std::optional<QDate>>) {
    (void)r.date(k);
}

template <class T> void write(JsonFields &out, const QString &k, const T &v) {
    out.insert(k, toValue(v));
}
inline void write(JsonFields &out, const QString &k, const QJsonArray &v) {
    out.insert(k, QJsonValue(v));
}
inline void write(JsonFields &out, const QString &k, const QJsonValue &v) {
    out.insert(k, v);
}
template <Record N> void write(JsonFields &out, const QString &k, const std::optional<N> &v) {
    out.insert(k, v ? std::optional<JsonFields>(recordToJson(*v)) : std::nullopt);
}
template <Record N> void write(JsonFields &out, const QString &k, const QList<N> &v) {
    QList<JsonFields> list;
    for (const N &e : v)
        list.append(recordToJson(e));
    out.insert(k, list);
}
/// A date as year-month-day, zero-padded.
inline void write(JsonFields &out, const QString &k, const std::optional<QDate> &v) {
    out.insert(k, v ? QJsonValue(v->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null));
}

/// The record's keys and its name as strings, made once: a record read from a page or the alert
/// store would otherwise make each key anew for every lookup.
template <Record R> struct Keys {
    static constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(R::fields())>>;
    template <std::size_t... I> static std::array<QString, count> make(std::index_sequence<I...>) {
        constexpr auto fields = R::fields();
        return {QString(QLatin1String(std::get<I>(fields).key))...};
    }
    static const std::array<QString, count> &keys() {
        static const std::array<QString, count> all = make(std::make_index_sequence<count>{});
        return all;
    }
    static const QString &name() {
        static const QString recordName = QLatin1String(R::recordName);
        return recordName;
    }
};
} // namespace json::detail

/// Builds a record from a decoded JSON object; throws RecordError naming the key of a value of the
/// wrong type. Absent or null keys leave their fields empty.
template <Record R> R recordFromJson(const QJsonObject &json) {
    using Keys = json::detail::Keys<R>;
    R out;
    const JsonReader reader(json, Keys::name());
    const auto &keys = Keys::keys();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        constexpr auto fields = R::fields();
        (json::detail::read(reader, keys[I], out.*(std::get<I>(fields).member)), ...);
    }
    (std::make_index_sequence<Keys::count>{});
    return out;
}

/// Whether recordFromJson would take @p json: throws the RecordError it would throw, without building
/// the record (its texts and lists are only looked at).
template <Record R> void recordCheckJson(const QJsonObject &json) {
    using Keys = json::detail::Keys<R>;
    const JsonReader reader(json, Keys::name());
    const auto &keys = Keys::keys();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        constexpr auto fields = R::fields();
        (json::detail::check(
             reader, keys[I],
             json::detail::Is<
                 std::remove_cvref_t<decltype(std::declval<R &>().*(std::get<I>(fields).member))>>{}),
         ...);
    }
    (std::make_index_sequence<Keys::count>{});
}

/// The record's JSON object: every field's key, in the listed order, null for an empty field.
template <Record R> JsonFields recordToJson(const R &record) {
    JsonFields out;
    std::apply(
        [&](const auto &...f) { (json::detail::write(out, QLatin1String(f.key), record.*(f.member)), ...); },
        R::fields());
    return out;
}

/// The records of the JSON array @p value (a page's "data"), each shared so that controllers can
/// change them in place. Throws RecordError when @p value is not an array or an element is not an
/// object of the record's shape.
template <Record R> QList<std::shared_ptr<R>> recordListFromJson(const QJsonValue &value) {
    if (!value.isArray())
        throw RecordError(QStringLiteral("response"), QStringLiteral("data"), QStringLiteral("an array"));
    const QJsonArray array = value.toArray();
    QList<std::shared_ptr<R>> out;
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw RecordError(QLatin1String(R::recordName), QStringLiteral("data[]"),
                              QStringLiteral("an object"));
        out.append(std::make_shared<R>(recordFromJson<R>(element.toObject())));
    }
    return out;
}

/// @brief What a page request brought: the records, or the error that stopped it (a failed status,
/// a body of the wrong shape). Providers answer it instead of throwing through an await.
template <Record R> struct Fetched {
    QList<std::shared_ptr<R>> value;
    QString error;
    bool failed = false;
    std::optional<qint64> total; ///< the answer's "total", for the list's heading

    [[nodiscard]] bool ok() const { return !failed; }
    static Fetched failure(QString error) { return {{}, std::move(error), true, std::nullopt}; }
    /// The records of a page's "data" array; a RecordError becomes the error.
    static Fetched read(const QJsonValue &data) {
        try {
            return {recordListFromJson<R>(data), {}, false, std::nullopt};
        } catch (const RecordError &e) {
            return failure(e.message());
        }
    }
};

/// The JSON keys of a record's fields, in their listed order.
template <Record R> QList<QByteArray> recordFieldKeys() {
    QList<QByteArray> keys;
    std::apply([&](const auto &...f) { (keys.append(QByteArray(f.key)), ...); }, R::fields());
    return keys;
}

/// The field at @p index of a record's field table as the views read it: the value its JSON key
/// holds, as a QVariant (null for an empty field, a map for a nested record, a list for a list). A
/// text is a QString and a list of texts a QStringList, so a view may take them into typed
/// properties (`string`, `list<string>`) and keep them out of the script heap.
template <Record R> QVariant recordFieldValue(const R &record, int index) {
    QVariant out;
    int at = 0;
    std::apply(
        [&](const auto &...f) {
            ((at++ == index ? [&] {
                 using Member = std::remove_cvref_t<decltype(record.*(f.member))>;
                 if constexpr (std::is_same_v<Member, QStringList>) {
                     out = QVariant(record.*(f.member));
                 } else if constexpr (std::is_same_v<Member, std::optional<QString>>) {
                     const std::optional<QString> &text = record.*(f.member);
                     out = text ? QVariant(*text) : QVariant::fromValue(nullptr);
                 } else {
                     JsonFields one;
                     json::detail::write(one, QLatin1String(f.key), record.*(f.member));
                     out = one.value(QLatin1String(f.key)).toVariant();
                 }
             }()
                            : void()),
             ...);
        },
        R::fields());
    return out;
}
