/*
 * Carries records to and from JSON. Writing goes through JsonFields, which keeps its entries in
 * insertion order, so toJsonText() can recurse with that order intact while toObject() hands over
 * to Qt's sorted objects. Reading goes through JsonReader, whose getters start at present() and
 * report a wrong type through fail(), which throws. The json helpers turn optionals into values,
 * cut a member's own bytes out of a text with RawScanner, and close or remove characters that
 * steer text direction.
 */
#include "json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// The arg() call with three arguments fills all places in one pass, so a key that itself contains
// "%3" is left as it stands. The text is kept as UTF-8, which message() turns back.
RecordError::RecordError(const QString &record, const QString &key, const QString &expected)
    : std::runtime_error(QStringLiteral("%1: \"%2\" must be %3").arg(record, key, expected).toStdString())
    , m_record(record)
    , m_key(key) {}

void JsonFields::insert(const QString &key, const QJsonValue &value) {
    // Appends without looking for the key, so each key belongs in once: for a repeated one value()
    // finds the first, toObject() keeps the last and toJsonText() writes both.
    m_entries.push_back({key, value, nullptr, nullptr});
}

void JsonFields::insert(const QString &key, const JsonFields &nested) {
    // Takes a copy of the nested fields, so later changes to the caller's object do not show here.
    // Copies of this JsonFields then share that one constant object.
    m_entries.push_back({key, QJsonValue(), std::make_shared<const JsonFields>(nested), nullptr});
}

void JsonFields::insert(const QString &key, const QList<JsonFields> &nestedList) {
    m_entries.push_back({key, QJsonValue(), nullptr, std::make_shared<const QList<JsonFields>>(nestedList)});
}

QJsonValue JsonFields::Entry::plain() const {
    if (nested)
        return nested->toObject();
    if (nestedList) {
        QJsonArray out;
        for (const JsonFields &e : *nestedList)
            out.append(e.toObject());
        return out;
    }
    return value;
}

void JsonFields::insert(const QString &key, const std::optional<JsonFields> &nested) {
    // An empty optional still writes its key, with an explicit null, so the record keeps its full
    // set of keys.
    if (nested)
        insert(key, *nested);
    else
        insert(key, QJsonValue(QJsonValue::Null));
}

QStringList JsonFields::keys() const {
    QStringList out;
    out.reserve(size());
    for (const auto &e : m_entries)
        out << e.key;
    return out;
}

QJsonValue JsonFields::value(const QString &key) const {
    for (const auto &e : m_entries) {
        if (e.key == key)
            return e.plain();
    }
    // Undefined and not Null, so an absent key can be told from one inserted as null.
    return QJsonValue(QJsonValue::Undefined);
}

QJsonObject JsonFields::toObject() const {
    QJsonObject out;
    for (const auto &e : m_entries)
        out.insert(e.key, e.plain());
    return out;
}

QVariantMap JsonFields::toVariantMap() const {
    return toObject().toVariantMap();
}

namespace {
QByteArray valueText(const QJsonValue &v) {
    // QJsonDocument writes arrays and objects only: wrap the value and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // The text "a" is wrapped as ["a"], 5 bytes; taking 3 bytes from position 1 leaves "a" with
    // its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

QByteArray JsonFields::toJsonText() const {
    QByteArray out("{");
    bool first = true;
    for (const auto &e : m_entries) {
        if (!first)
            out += ',';
        first = false;
        // The key goes through the same encoder as a value, so quotes, backslashes and control
        // characters in it come out escaped.
        out += valueText(QJsonValue(e.key));
        out += ':';
        // Nested entries write their own text here; going through plain() would sort their keys.
        if (e.nested) {
            out += e.nested->toJsonText();
        } else if (e.nestedList) {
            out += '[';
            for (qsizetype i = 0; i < e.nestedList->size(); ++i)
                out += (i ? "," : "") + e.nestedList->at(i).toJsonText();
            out += ']';
        } else {
            out += valueText(e.value);
        }
    }
    out += '}';
    return out;
}

JsonReader::JsonReader(const QJsonObject &object, const QString &record)
    : m_object(object)
    , m_record(record) {}

// Absent and null become the same here, so the getters built on it need to tell apart only
// "nothing" and "a value to check".
std::optional<QJsonValue> JsonReader::present(const QString &key) const {
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        return std::nullopt;
    QJsonValue value = *it;
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return value;
}

void JsonReader::fail(const QString &key, const QString &expected) const {
    // The getters rely on this throwing: after a call to it they go straight on to use the value,
    // with no return of their own.
    throw RecordError(m_record, key, expected);
}

std::optional<qint64> JsonReader::integer(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!json::isInteger(*v))
        fail(key, QStringLiteral("an integer"));
    return v->toInteger();
}

// Shared by text() and checkText(), so both accept and refuse the same values. An empty string is
// a present value and passes.
std::optional<QJsonValue> JsonReader::presentText(const QString &key) const {
    auto v = present(key);
    if (v && !v->isString())
        fail(key, QStringLiteral("a string"));
    return v;
}

std::optional<QString> JsonReader::text(const QString &key) const {
    const auto v = presentText(key);
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

void JsonReader::checkText(const QString &key) const {
    (void)presentText(key);
}

std::optional<bool> JsonReader::boolean(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(key, QStringLiteral("a boolean"));
    return v->toBool();
}

QJsonValue JsonReader::any(const QString &key) const {
    return present(key).value_or(QJsonValue(QJsonValue::Null));
}

std::optional<DateTime> JsonReader::dateTime(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, QStringLiteral("an ISO 8601 date-time string"));
    auto parsed = DateTime::parse(v->toString());
    // A string that does not parse raises the same error as a value that is no string at all.
    if (!parsed)
        fail(key, QStringLiteral("an ISO 8601 date-time string"));
    return parsed;
}

std::optional<QDate> JsonReader::date(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, QStringLiteral("an ISO 8601 date string"));
    const QString text = v->toString();
    QDate date = QDate::fromString(text, Qt::ISODate);
    // Only a text that QDate cannot read by itself goes on to DateTime::parse(). The day is then
    // the one dateTime() holds; no zone conversion is made here.
    if (!date.isValid()) {
        const auto parsed = DateTime::parse(text);
        if (!parsed)
            fail(key, QStringLiteral("an ISO 8601 date string"));
        date = parsed->dateTime().date();
    }
    return date;
}

// One unfitting element refuses the whole list, with the same message as a value that is no list:
// [1, "2"] read by integerList() throws "must be a list of integers". An empty array and an absent
// key both return an empty array.
QJsonArray JsonReader::arrayOf(const QString &key, bool (*fits)(const QJsonValue &),
                               const QString &expected) const {
    const auto v = present(key);
    if (!v)
        return {};
    if (!v->isArray())
        fail(key, expected);
    QJsonArray array = v->toArray();
    for (const QJsonValue &e : std::as_const(array))
        if (!fits(e))
            fail(key, expected);
    return array;
}

namespace {
bool isObject(const QJsonValue &v) {
    return v.isObject();
}
bool isString(const QJsonValue &v) {
    return v.isString();
}
} // namespace

QJsonArray JsonReader::objectList(const QString &key) const {
    return arrayOf(key, isObject, QStringLiteral("a list of objects"));
}

QStringList JsonReader::textList(const QString &key) const {
    const QJsonArray array = arrayOf(key, isString, QStringLiteral("a list of strings"));
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &element : array)
        out << element.toString();
    return out;
}

void JsonReader::checkTextList(const QString &key) const {
    (void)arrayOf(key, isString, QStringLiteral("a list of strings"));
}

QList<qint64> JsonReader::integerList(const QString &key) const {
    const QJsonArray array = arrayOf(key, json::isInteger, QStringLiteral("a list of integers"));
    QList<qint64> out;
    out.reserve(array.size());
    // Each element has passed isInteger() by now; on anything else toInteger() would quietly give
    // its default, 0.
    for (const QJsonValue &element : array)
        out << element.toInteger();
    return out;
}

void JsonReader::checkIntegerList(const QString &key) const {
    (void)arrayOf(key, json::isInteger, QStringLiteral("a list of integers"));
}

QJsonArray JsonReader::list(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return {};
    if (!v->isArray())
        fail(key, QStringLiteral("a list"));
    return v->toArray();
}

std::optional<QJsonObject> JsonReader::object(const QString &key) const {
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    if (!v->isObject())
        fail(key, QStringLiteral("an object"));
    return v->toObject();
}

namespace json {
QJsonValue toValue(const std::optional<qint64> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
// An empty optional becomes null while an empty string stays "", so the two remain distinct in the
// output.
QJsonValue toValue(const std::optional<QString> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue toValue(const std::optional<bool> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue toValue(const std::optional<DateTime> &v) {
    return v ? QJsonValue(v->toIsoString()) : QJsonValue(QJsonValue::Null);
}
QJsonValue toValue(const QStringList &v) {
    return QJsonArray::fromStringList(v);
}
QJsonValue toValue(const QList<qint64> &v) {
    QJsonArray out;
    for (const qint64 n : v)
        out.append(n);
    return out;
}
bool isInteger(const QJsonValue &v) {
    // isDouble() is true for integers too, so it only rules out the other JSON types; the stored
    // type decides the rest. 7 is held as a LongLong and passes, 7.5 is held as a double and does
    // not.
    if (!v.isDouble())
        return false;
    // Qt keeps a JSON integer as a 64-bit integer; a fraction or an exponent makes it a double.
    return v.toVariant().metaType().id() == QMetaType::LongLong;
}
} // namespace json

namespace {

/// Walks a JSON text that QJsonDocument has already accepted, token by token.
class RawScanner {
public:
    // Only a reference is kept, so the text must outlive the scanner.
    explicit RawScanner(const QByteArray &text)
        : m_text(text) {}

    void skipSpace() {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
    }
    bool take(char c) {
        // White space is passed even when the wanted character does not follow, so after a false
        // result the position is at the next token.
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    /// Moves past one string token (at its opening quote).
    bool skipString() {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return false;
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            if (m_text[m_pos] == '\\') {
                ++m_pos;
            } else if (m_text[m_pos] == '"') {
                ++m_pos;
                return true;
            }
        }
        return false;
    }
    /// Moves past one value of any kind.
    bool skipValue() {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[') {
            // Braces and brackets share one counter, which is enough because the text is already
            // known to be well formed. Strings are skipped whole, so in {"a":"}"} the brace
            // between quotes does not count and only the last one brings the depth back to 0.
            int depth = 0;
            while (m_pos < m_text.size()) {
                const char d = m_text[m_pos];
                if (d == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (d == '{' || d == '[')
                    ++depth;
                else if (d == '}' || d == ']')
                    --depth;
                ++m_pos;
                if (depth == 0)
                    return true;
            }
            return false;
        }
        // What remains is a number, true, false or null, which ends just before a comma, a closing
        // bracket or white space. An empty run counts as failure.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !QByteArrayView(",}] \t\r\n").contains(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }
    [[nodiscard]] qsizetype pos() const { return m_pos; }

private:
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

} // namespace

// QJsonDocument does not keep the original bytes, so it serves only to check the text, and a
// second walk finds where each member's value starts and ends.
std::optional<QByteArray> json::rawMember(const QByteArray &objectText, const QString &key) {
    // Only a valid object is searched, so the scanner may trust the text's structure.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(objectText, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    RawScanner scan(objectText);
    if (!scan.take('{'))
        return std::nullopt;
    std::optional<QByteArray> found;
    while (!scan.take('}')) {
        scan.skipSpace();
        const qsizetype keyStart = scan.pos();
        if (!scan.skipString())
            return std::nullopt;
        const QByteArray keyToken = objectText.mid(keyStart, scan.pos() - keyStart);
        const QString name = QJsonDocument::fromJson("[" + keyToken + "]").array().at(0).toString();
        if (!scan.take(':'))
            return std::nullopt;
        scan.skipSpace();
        const qsizetype valueStart = scan.pos();
        if (!scan.skipValue())
            return std::nullopt;
        // The walk goes on after a match, so a later duplicate replaces it: {"a":1,"a":2} gives 2.
        if (name == key)
            found = objectText.mid(valueStart, scan.pos() - valueStart);
        // The result can be ignored: after the last member there is no comma, and the loop's
        // take('}') ends the walk.
        scan.take(',');
    }
    return found;
}

// Matches anywhere in the key and in either case, so "userName" and "DESCRIPTION" both count.
bool json::isShownAsLetters(const QString &key) {
    return key.contains(QLatin1String("name"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("desc"), Qt::CaseInsensitive);
}

// Embeddings and isolates are counted apart because each has its own closing character. A closer
// with nothing open is ignored and does not push the count below zero, so an opener after it still
// gets closed. A line that leaves one 0x202B and one 0x2066 open gains one 0x202C and one 0x2069.
QString json::withBidiClosed(const QString &line) {
    int embeddings = 0; // LRE, RLE, LRO, RLO not yet closed by PDF
    int isolates = 0;   // LRI, RLI, FSI not yet closed by PDI
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 0x202A && u <= 0x202E && u != 0x202C)
            ++embeddings;
        else if (u == 0x202C && embeddings > 0)
            --embeddings;
        else if (u >= 0x2066 && u <= 0x2068)
            ++isolates;
        else if (u == 0x2069 && isolates > 0)
            --isolates;
    }
    if (embeddings == 0 && isolates == 0)
        return line;
    return line + QString(embeddings, QChar(0x202C)) + QString(isolates, QChar(0x2069));
}

QString json::withoutBidiControls(QString text) {
    // Covers the closing characters too, and the marks 0x200E, 0x200F and 0x061C, which open
    // nothing and so are not counted in withBidiClosed().
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
               u == 0x061C;
    };
    // Nearly every name holds none: it is handed back without a copy.
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        text.removeIf(isControl);
    return text;
}
