/*
 * Reads the backend's JSON envelope out of a finished response and builds the requests that
 * HttpClient::send turns into network calls. The readers answer an undefined, missing or empty
 * value instead of failing. The builders fill ApiRequest by member position, so they depend on the
 * order of its fields, and they leave createsSomething false.
 */
#include "api_response.h"

#include "core/json_fields.h"

#include <QJsonObject>

QJsonValue ApiResponse::data() const {
    if (!body.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return body.toObject().value(QStringLiteral("data"));
}

std::optional<qint64> ApiResponse::total() const {
    if (!body.isObject())
        return std::nullopt;
    const QJsonValue v = body.toObject().value(QStringLiteral("total"));
    if (!json::isInteger(v))
        return std::nullopt;
    return v.toInteger();
}

// Of repeated headers only the first is seen. No match gives an empty array, just as a header with
// an empty value does.
QByteArray ApiResponse::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ApiRequest ApiRequest::get(QString path, QList<QPair<QString, QString>> query) {
    return {"GET", std::move(path), std::move(query), std::nullopt, std::nullopt};
}

ApiRequest ApiRequest::post(QString path, QJsonValue body) {
    return {"POST", std::move(path), {}, std::move(body), std::nullopt};
}

ApiRequest ApiRequest::post(QString path, const JsonFields &body) {
    ApiRequest request{"POST", std::move(path), {}, std::nullopt, std::nullopt};
    // With fields b then a, the text keeps b first, where a QJsonObject would put a first.
    request.bodyText = body.toJsonText();
    return request;
}

ApiRequest ApiRequest::patch(QString path, const JsonFields &body) {
    ApiRequest request{"PATCH", std::move(path), {}, std::nullopt, std::nullopt};
    request.bodyText = body.toJsonText();
    return request;
}

ApiRequest ApiRequest::patch(QString path, QJsonValue body) {
    return {"PATCH", std::move(path), {}, std::move(body), std::nullopt};
}

ApiRequest ApiRequest::del(QString path, QList<QPair<QString, QString>> query) {
    return {"DELETE", std::move(path), std::move(query), std::nullopt, std::nullopt};
}
