#pragma once

#include "api_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;
class QSslCertificate;
class QSslError;

/// Every encrypted connection of the client (backend, pictures, update host, broker) trusts the
/// system's certificate authorities and @p extra besides: none replaces the system's.
APP_EXPORT void trustCertificateAuthorities(const QList<QSslCertificate> &extra);
/// What the user and the log are told of a refused certificate: the host and the reasons.
[[nodiscard]] APP_EXPORT QString describeRefusedCertificate(const QString &host,
                                                            const QList<QSslError> &errors);

/// @brief Connection settings of one backend client.
struct APP_EXPORT HttpClientSettings {
    QString baseUrl; ///< prefixed to relative paths
    QByteArray contentType = "application/json; charset=utf-8";
    int timeoutMs = 5000; ///< no byte for this long ends the request
    int maxRedirects = 5;
    /// Sets "Authorization: Bearer <token>" on every request; answers the current token.
    std::function<QString()> bearerToken;
};

/// @brief Sends requests over the process's shared network manager with one client's settings, and
/// resolves each to an ApiResponse: a failed connection or a time-out gives a response without status
/// whose status text describes the error. Never throws.
class APP_EXPORT HttpClient {
public:
    explicit HttpClient(HttpClientSettings settings = {});

    [[nodiscard]] const HttpClientSettings &settings() const { return m_settings; }
    void setSettings(HttpClientSettings settings) { m_settings = std::move(settings); }

    [[nodiscard]] QCoro::Task<ApiResponse> send(ApiRequest request) const;
    /// The body bytes at the absolute address @p url, whatever the status; empty when nothing came.
    [[nodiscard]] QCoro::Task<QByteArray> download(QString url) const;

    /// The one network manager of the UI thread, shared by every client.
    static QNetworkAccessManager &sharedManager();

private:
    HttpClientSettings m_settings;
};
