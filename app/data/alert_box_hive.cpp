/*
 * Writes an alert as a compact tagged byte record, reads it back, and builds the text key of an
 * alert. Encoding emits numbered fields in a fixed order through the put helpers. Decoding first
 * lets Reader and readValue collect the raw values into slots indexed by field number, then checks
 * each slot's type and fills the struct. The tag numbers and field numbers are the stored format,
 * so changing either makes existing records unreadable or misread.
 */
#include "alert_box_hive.h"

#include <QJsonDocument>
#include <QtEndian>

namespace {

// Value tags of our encoding.
enum Tag : quint8 { Null = 0, False = 1, True = 2, Int = 3, Text = 4, Time = 5, Map = 6 };

// Fixes the byte order to little-endian, so the record does not depend on the machine;
// Reader::int64 is the counterpart.
void putInt(QByteArray &out, qint64 v) {
    char bytes[8];
    qToLittleEndian(v, bytes);
    out.append(bytes, 8);
}

// Layout is tag, 4-byte little-endian length, then the bytes. The length counts UTF-8 bytes, not
// characters: "ab" as Text becomes 04 02 00 00 00 61 62.
void putText(QByteArray &out, Tag tag, const QByteArray &utf8) {
    out += char(tag);
    char length[4];
    qToLittleEndian(quint32(utf8.size()), length);
    out.append(length, 4);
    out += utf8;
}

// Forward-only cursor over bytes it does not own, so the buffer must outlive it. Each read checks
// the remaining size before touching data and throws when too little is left.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes) {}
    void need(qsizetype n) const {
        if (m_pos + n > m_bytes.size())
            throw AlertRecordError("Not enough bytes available.");
    }
    quint8 byte() {
        need(1);
        return quint8(m_bytes[m_pos++]);
    }
    qint64 int64() {
        need(8);
        const qint64 v = qFromLittleEndian<qint64>(m_bytes.data() + m_pos);
        m_pos += 8;
        return v;
    }
    QByteArray chunk() {
        need(4);
        const quint32 length = qFromLittleEndian<quint32>(m_bytes.data() + m_pos);
        m_pos += 4;
        // The length comes from the stored data, so it is checked before anything is copied.
        need(qsizetype(length));
        QByteArray out(m_bytes.data() + m_pos, qsizetype(length));
        m_pos += length;
        return out;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// One decoded value before type checks. The tag tells which member counts; Time uses both, with
// the microseconds in integer and a one-byte UTC flag in text.
struct Value {
    Tag tag = Null;
    qint64 integer = 0;
    QByteArray text;
};

Value readValue(Reader &r) {
    Value v;
    v.tag = Tag(r.byte());
    switch (v.tag) {
    case Null:
    case False:
    case True:
        break;
    case Int:
        v.integer = r.int64();
        break;
    case Text:
    case Map:
        v.text = r.chunk();
        break;
    case Time:
        v.integer = r.int64();
        v.text = QByteArray(1, char(r.byte()));
        break;
    // Without a known tag the value's size is unknown, so the reader cannot find the next field
    // and must give up, even for a field number it would ignore.
    default:
        throw AlertRecordError("unknown value type in a stored alert");
    }
    return v;
}

} // namespace

QByteArray AlertBoxHive::encode() const {
    QByteArray out;
    out.reserve(128 + (data ? 256 : 0));
    out += char(8);
    out += char(0);
    putText(out, Text, id.toUtf8());
    out += char(1);
    putText(out, Text, alertType.toUtf8());
    out += char(2);
    if (createdAt) {
        out += char(Time);
        // Stored in microseconds, with a flag byte after it that lets decode restore either a UTC
        // or a local date-time.
        putInt(out, createdAt->toMicrosecondsSinceEpoch());
        out += char(createdAt->isUtc() ? 1 : 0);
    } else {
        out += char(Null);
    }
    out += char(3);
    if (data)
        putText(out, Map, QJsonDocument(*data).toJson(QJsonDocument::Compact));
    else
        out += char(Null);
    out += char(4);
    out += char(isRead ? True : False);
    out += char(5);
    if (unreadCount) {
        out += char(Int);
        putInt(out, *unreadCount);
    } else {
        out += char(Null);
    }
    out += char(6);
    if (userId) {
        out += char(Int);
        putInt(out, *userId);
    } else {
        out += char(Null);
    }
    out += char(7);
    // Three states share one byte: Null for unset, True for accepted, False for declined.
    out += char(isAccepted ? (*isAccepted ? True : False) : Null);
    return out;
}

AlertBoxHive AlertBoxHive::decode(QByteArrayView bytes) {
    Reader r(bytes);
    const int count = r.byte();
    // An empty slot means the field was not in the record. Fields may come in any order, and a
    // repeated number keeps the last value.
    std::optional<Value> fields[8];
    for (int i = 0; i < count; ++i) {
        const int number = r.byte();
        Value v = readValue(r);
        if (number < 8)
            fields[number] = std::move(v); // unknown field numbers are skipped
    }
    // The three lambdas treat a missing field and a stored Null alike: an error if required,
    // otherwise no value. A wrong tag throws in either case.
    auto text = [&](int n, bool required) -> std::optional<QString> {
        if (!fields[n] || fields[n]->tag == Null) {
            if (required)
                throw AlertRecordError(QStringLiteral("stored alert lacks field %1").arg(n).toStdString());
            return std::nullopt;
        }
        if (fields[n]->tag != Text)
            throw AlertRecordError(QStringLiteral("stored alert field %1 is not text").arg(n).toStdString());
        return QString::fromUtf8(fields[n]->text);
    };
    auto integer = [&](int n) -> std::optional<qint64> {
        if (!fields[n] || fields[n]->tag == Null)
            return std::nullopt;
        if (fields[n]->tag != Int)
            throw AlertRecordError(
                QStringLiteral("stored alert field %1 is not an integer").arg(n).toStdString());
        return fields[n]->integer;
    };
    auto boolean = [&](int n, bool required) -> std::optional<bool> {
        if (!fields[n] || fields[n]->tag == Null) {
            if (required)
                throw AlertRecordError(QStringLiteral("stored alert lacks field %1").arg(n).toStdString());
            return std::nullopt;
        }
        if (fields[n]->tag != True && fields[n]->tag != False)
            throw AlertRecordError(
                QStringLiteral("stored alert field %1 is not a boolean").arg(n).toStdString());
        return fields[n]->tag == True;
    };

    AlertBoxHive out;
    // Dereferencing is valid because a required lookup throws instead of returning no value.
    out.id = *text(0, true);
    out.alertType = *text(1, true);
    if (fields[2] && fields[2]->tag != Null) {
        if (fields[2]->tag != Time)
            throw AlertRecordError("stored alert field 2 is not a date-time");
        const qint64 micros = fields[2]->integer;
        const bool utc = fields[2]->text.at(0) == 1;
        // Rounds down rather than toward zero, so the remainder passed on below stays within 0 to
        // 999 before 1970 too: -1500 µs gives -2 ms and 500 µs, where plain division would give -1
        // and -500.
        const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
        const QDateTime dt = utc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                                 : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        out.createdAt = DateTime(dt, int(micros - ms * 1000));
    }
    if (fields[3] && fields[3]->tag != Null) {
        if (fields[3]->tag != Map)
            throw AlertRecordError("stored alert field 3 is not a map");
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(fields[3]->text, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw AlertRecordError("stored alert field 3 is not a map");
        out.data = doc.object();
    }
    out.isRead = *boolean(4, true);
    out.unreadCount = integer(5);
    out.userId = integer(6);
    out.isAccepted = boolean(7, false);
    return out;
}

QString alertKey(std::optional<qint64> userId, const char *kind, std::optional<qint64> channelId) {
    const auto part = [](std::optional<qint64> v) {
        // An absent id is spelled out, so it cannot share a key with id 0: no user, kind NEW_FEED
        // and channel 42 give "null_key_NEW_FEED_42".
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    return part(userId) + QStringLiteral("_key_") + QLatin1String(kind) + QLatin1Char('_') + part(channelId);
}
