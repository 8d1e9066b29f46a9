#pragma once

#include "core/export.h"
#include "core/json_fields.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

/// @brief A backend answer as providers see it: the status code (none when no response arrived), the
/// status text (the error's description in that case), the headers and the decoded JSON body.
struct APP_EXPORT ApiResponse {
    std::optional<int> statusCode;
    QString statusText;
    QList<QPair<QByteArray, QByteArray>> headers;
    /// The decoded JSON body; undefined when the body is empty or not JSON.
    QJsonValue body = QJsonValue(QJsonValue::Undefined);
    /// The body's bytes as they arrived.
    QByteArray rawBody;
    /// No complete answer came (none within the time-out, or one cut off before its end): the backend
    /// may have done what was asked all the same.
    bool timedOut = false;

    /// 200 or 201.
    [[nodiscard]] bool isSuccess() const { return statusCode == 200 || statusCode == 201; }
    [[nodiscard]] bool hasStatus(int code) const { return statusCode == code; }
    /// The envelope's "data" member; undefined when the body is not an object or has none.
    [[nodiscard]] QJsonValue data() const;
    /// The envelope's "total" member when it is an integer.
    [[nodiscard]] std::optional<qint64> total() const;
    /// The first header of that name (case-insensitive).
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

/// @brief One request to the backend, built afresh for every send: method, path (relative to the
/// client's base URL, or absolute), query parameters in their order, and an optional JSON body.
struct APP_EXPORT ApiRequest {
    QByteArray method = "GET";
    QString path;
    QList<QPair<QString, QString>> query;
    std::optional<QJsonValue> body;
    /// A JSON body whose keys go out in their order (instead of body, whose objects sort their keys).
    std::optional<QByteArray> bodyText;
    /// The request makes something (a notice, a channel): a time-out does not tell whether it was
    /// made, so it shows no error dialog and the caller finds out what happened.
    bool createsSomething = false;
    /// Statuses the caller answers itself (a 409 of a creation means "it exists"): no error dialog.
    QList<int> answeredByCaller;

    static ApiRequest get(QString path, QList<QPair<QString, QString>> query = {});
    static ApiRequest post(QString path, QJsonValue body);
    static ApiRequest patch(QString path, QJsonValue body);
    static ApiRequest post(QString path, const JsonFields &body);
    static ApiRequest patch(QString path, const JsonFields &body);
    static ApiRequest del(QString path, QList<QPair<QString, QString>> query = {});
};
