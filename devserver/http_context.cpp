/*
 * Turns one HTTP request into checked values and builds the JSON answers that go back. A reader
 * either returns a usable value or throws an ApiError with status 400, so a handler can chain
 * reads without testing each one. Query and path values start as text and are converted here,
 * while body values keep their JSON type and are only checked. The body is parsed at the first
 * body read and the result is shared by the later ones. The optional readers treat null like a
 * missing key but still refuse a wrong type.
 */
#include "http_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

ApiError bad(const QString &message) {
    return {400, message};
}

// JSON has only one number type, so 3.0 counts as the integer 3 and 3.5 does not. The bound is
// 2^53 - 1: within it a double holds each integer exactly, so the later cast to qint64 loses
// nothing. 9007199254740993 rounds to 9007199254740992 as a double and is refused rather than
// silently changed.
bool isInteger(const QJsonValue &v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 9007199254740991.0;
}

} // namespace

// The last initializer leaves the extra headers empty; delivery is not listed and keeps its
// default, "whole".
Reply Reply::json(const QJsonObject &object, int status) {
    return Reply{status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

Reply Reply::error(int status, const QString &message) {
    return json(QJsonObject{{QStringLiteral("message"), message}}, status);
}

// The request is held by reference, so it must outlive this context. The query is taken out once,
// here.
RequestContext::RequestContext(const QHttpServerRequest &request, QRegularExpressionMatch match)
    : m_request(request)
    , m_match(std::move(match))
    , m_query(request.query()) {}

// A capture that did not take part in the match is empty and fails the conversion, as does a
// number too large for 64 bits, such as 9223372036854775808.
qint64 RequestContext::captureInteger(int n, const QString &name) const {
    bool ok = false;
    const qint64 value = capture(n).toLongLong(&ok);
    if (!ok)
        throw bad(QStringLiteral("%1 in the path must be an integer").arg(name));
    return value;
}

bool RequestContext::hasQuery(const QString &key) const {
    return m_query.hasQueryItem(key);
}

QString RequestContext::queryText(const QString &key) const {
    const QString value = m_query.queryItemValue(key, QUrl::FullyDecoded);
    // "search=" and a missing "search" both mean no filter: never a null text, which SQL would bind
    // as NULL (and NULL matches nothing).
    return value.isNull() ? QLatin1String("") : value;
}

// Only presence is checked: "key=" passes and gives an empty text.
QString RequestContext::requiredQueryText(const QString &key) const {
    if (!hasQuery(key))
        throw bad(QStringLiteral("missing query parameter %1").arg(key));
    return queryText(key);
}

// An empty value fails the conversion, so "page=" is answered with 400 like "page=x".
qint64 RequestContext::queryInteger(const QString &key) const {
    bool ok = false;
    const qint64 value = requiredQueryText(key).toLongLong(&ok);
    if (!ok)
        throw bad(QStringLiteral("query parameter %1 must be an integer").arg(key));
    return value;
}

// The match is exact: "True" and "1" are refused.
bool RequestContext::queryBoolean(const QString &key) const {
    const QString text = requiredQueryText(key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    throw bad(QStringLiteral("query parameter %1 must be true or false").arg(key));
}

PageRequest RequestContext::pageRequest() const {
    PageRequest p;
    const qint64 page = queryInteger(QStringLiteral("page"));
    const qint64 size = queryInteger(QStringLiteral("pageSize"));
    if (page < 1)
        throw bad(QStringLiteral("query parameter page must be 1 or more"));
    // Both ends are allowed: 1 and 100 pass, 0 and 101 do not. This check comes before the cast of
    // size to int below.
    if (size < 1 || size > 100)
        throw bad(QStringLiteral("query parameter pageSize must be from 1 to 100"));
    p.page = int(page);
    p.pageSize = int(size);
    return p;
}

// A failed parse throws before m_body is set, so a later call parses and throws again. The
// returned reference points into this context and must not outlive it.
const QJsonObject &RequestContext::body() const {
    if (!m_body) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(m_request.body(), &error);
        if (error.error != QJsonParseError::NoError)
            throw bad(QStringLiteral("the body is not JSON: %1").arg(error.errorString()));
        // An array such as [1] parses without error and is stopped here.
        if (!doc.isObject())
            throw bad(QStringLiteral("the body must be a JSON object"));
        m_body = doc.object();
    }
    return *m_body;
}

qint64 RequestContext::bodyInteger(const QString &key) const {
    if (!body().contains(key) || body().value(key).isNull())
        throw bad(QStringLiteral("missing key %1").arg(key));
    const QJsonValue v = body().value(key);
    if (!isInteger(v))
        throw bad(QStringLiteral("%1 must be an integer").arg(key));
    return qint64(v.toDouble());
}

std::optional<qint64> RequestContext::optionalBodyInteger(const QString &key) const {
    if (!body().contains(key) || body().value(key).isNull())
        return std::nullopt;
    // Once the key is known to hold something, the strict reader decides, so "5" in quotes is an
    // error and not an absent value.
    return bodyInteger(key);
}

bool RequestContext::bodyBoolean(const QString &key) const {
    if (!body().contains(key) || body().value(key).isNull())
        throw bad(QStringLiteral("missing key %1").arg(key));
    const QJsonValue v = body().value(key);
    if (!v.isBool())
        throw bad(QStringLiteral("%1 must be true or false").arg(key));
    return v.toBool();
}

// An empty text is accepted; a handler that needs content must test for it.
QString RequestContext::bodyText(const QString &key) const {
    if (!body().contains(key) || body().value(key).isNull())
        throw bad(QStringLiteral("missing key %1").arg(key));
    const QJsonValue v = body().value(key);
    if (!v.isString())
        throw bad(QStringLiteral("%1 must be a text").arg(key));
    return v.toString();
}

QString RequestContext::optionalBodyText(const QString &key) const {
    if (!body().contains(key) || body().value(key).isNull())
        return {};
    return bodyText(key);
}

// A missing key, null and [] all give an empty list, so the caller cannot tell them apart. One
// wrong element refuses the whole list: ["a", 1] gives 400, not ["a"].
QStringList RequestContext::bodyTextListOrNull(const QString &key) const {
    const QJsonValue v = body().value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw bad(QStringLiteral("%1 must be a list of texts or null").arg(key));
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            throw bad(QStringLiteral("%1 must be a list of texts or null").arg(key));
        out.append(e.toString());
    }
    return out;
}

QList<qint64> RequestContext::bodyIntegerListOrNull(const QString &key) const {
    const QJsonValue v = body().value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw bad(QStringLiteral("%1 must be a list of integers or null").arg(key));
    QList<qint64> out;
    for (const QJsonValue &e : v.toArray()) {
        // The elements follow the same rule as a single integer, so [1, 2.0] gives 1 and 2, while
        // [1, 2.5] is refused.
        if (!isInteger(e))
            throw bad(QStringLiteral("%1 must be a list of integers or null").arg(key));
        out.append(qint64(e.toDouble()));
    }
    return out;
}
