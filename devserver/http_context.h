#pragma once

#include "backend_store.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpressionMatch>
#include <QUrlQuery>

#include <optional>

/// @brief What a route handler answers: status, content type, body and extra headers.
struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    /// How the body goes out: "whole"; "cut" (half of it, then the connection closes); "slow"
    /// (64 KiB every 100 ms); "stall" (the headers only, then nothing).
    QString delivery = QStringLiteral("whole");

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply error(int status, const QString &message);
    static Reply from(const ApiAnswer &answer) { return json(answer.body, answer.status); }
};

/// @brief One request as a handler sees it: path captures, the signed-in caller, and readers of
/// the query and the JSON body that refuse (ApiError 400) a missing key or a wrong type.
class RequestContext {
public:
    RequestContext(const QHttpServerRequest &request, QRegularExpressionMatch match);

    [[nodiscard]] const QHttpServerRequest &request() const { return m_request; }
    /// The text of capture @p n of the route's pattern.
    [[nodiscard]] QString capture(int n) const { return m_match.captured(n); }
    /// Capture @p n as an integer (400 otherwise, naming @p name).
    [[nodiscard]] qint64 captureInteger(int n, const QString &name) const;

    std::optional<qint64> caller; ///< the user of the bearer token, for the backend calls

    // The query.
    [[nodiscard]] bool hasQuery(const QString &key) const;
    [[nodiscard]] QString queryText(const QString &key) const; ///< "" when absent
    [[nodiscard]] QString requiredQueryText(const QString &key) const;
    [[nodiscard]] qint64 queryInteger(const QString &key) const;
    [[nodiscard]] bool queryBoolean(const QString &key) const;
    [[nodiscard]] PageRequest pageRequest() const;

    // The JSON body (an object; 400 otherwise).
    [[nodiscard]] const QJsonObject &body() const;
    [[nodiscard]] qint64 bodyInteger(const QString &key) const;
    [[nodiscard]] std::optional<qint64> optionalBodyInteger(const QString &key) const;
    [[nodiscard]] bool bodyBoolean(const QString &key) const;
    [[nodiscard]] QString bodyText(const QString &key) const;
    [[nodiscard]] QString optionalBodyText(const QString &key) const; ///< "" when absent or null
    /// A list of texts, or null (an empty list).
    [[nodiscard]] QStringList bodyTextListOrNull(const QString &key) const;
    /// A list of integers, or null (an empty list).
    [[nodiscard]] QList<qint64> bodyIntegerListOrNull(const QString &key) const;

private:
    const QHttpServerRequest &m_request;
    QRegularExpressionMatch m_match;
    QUrlQuery m_query;
    mutable std::optional<QJsonObject> m_body;
};
