#include "http_client.h"

#include "core/log_file.h"
#include "core/logging.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrlQuery>

#include <utility>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

Q_LOGGING_CATEGORY(lcHttp, "HTTP")

namespace {

/// @p url as the log shows it: the values of the query parameters that carry what a person typed
/// (a search) are marked personal, so the log file keeps their length only.
QString loggedUrl(const QUrl &url) {
    if (!url.hasQuery())
        return url.toString();
    QStringList parameters;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::PrettyDecoded))
        parameters << key + QLatin1Char('=') +
                          (key == QLatin1String("search") ? logFile::personal(value) : value);
    return url.adjusted(QUrl::RemoveQuery).toString() + QLatin1Char('?') + parameters.join(QLatin1Char('&'));
}

} // namespace

HttpClient::HttpClient(HttpClientSettings settings)
    : m_settings(std::move(settings)) {}

QNetworkAccessManager &HttpClient::sharedManager() {
    // The QPointer turns null if the manager is destroyed, so the next call makes a new one
    // instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(); // lives until the process ends
    return *manager;
}

void trustCertificateAuthorities(const QList<QSslCertificate> &extra) {
    // Reading the system's authorities costs a start about a tenth of a second: only when there is
    // something to add to them (or to take away again).
    static bool added = false;
    if (extra.isEmpty() && !std::exchange(added, false))
        return;
    added = !extra.isEmpty();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
    // Connections made under the former trust are not reused.
    HttpClient::sharedManager().clearConnectionCache();
    if (!extra.isEmpty())
        qCInfo(lcHttp) << "Trusted besides the system's certificate authorities:" << extra.size();
}

QString describeRefusedCertificate(const QString &host, const QList<QSslError> &errors) {
    QStringList reasons;
    for (const QSslError &error : errors)
        if (!reasons.contains(error.errorString()))
            reasons << error.errorString();
    return QStringLiteral("ใบรับรองความปลอดภัยของ %1 ไม่ผ่านการตรวจสอบ: %2")
        .arg(host, reasons.join(QStringLiteral("; ")));
}

namespace {

QUrl resolve(const QString &base, const ApiRequest &request) {
    const bool absolute = request.path.startsWith(QLatin1String("http://")) ||
                          request.path.startsWith(QLatin1String("https://"));
    // Base and path are joined as they stand, with no slash added: a base ending in "/api/v1"
    // needs a path such as "/users".
    QUrl url(absolute ? request.path : base + request.path);
    if (!request.query.isEmpty()) {
        // Starts from the parameters already in the path: "/items?page=1" with the pair size, 20
        // ends as "page=1&size=20".
        QUrlQuery query(url);
        for (const auto &[key, value] : request.query) {
            QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(value));
            if (encoded.isNull())
                encoded = QLatin1String(""); // an empty value still goes out as "key=", not a bare "key"
            // Key and value are encoded before they are added, so their own separators cannot
            // split the query: the value "a&b=c" goes out as "a%26b%3Dc".
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)), encoded);
        }
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

/// Whether @p error is one of the connection (not of the status the server chose): after a status
/// line it means the body was cut.
bool isTransportError(QNetworkReply::NetworkError error) {
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

QString describeFailure(const QNetworkReply &reply, int timeoutMs, bool timedOut) {
    // Dividing by 1000.0 keeps fractions: 8000 ms reads as 8 seconds, 2500 ms as 2.5. Query and
    // user info are cut from the address, since this text is logged and handed to the caller.
    if (timedOut)
        return QStringLiteral("The request received nothing for %1 seconds and was cancelled (%2)")
            .arg(timeoutMs / 1000.0)
            .arg(reply.url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    return reply.errorString();
}

} // namespace

QCoro::Task<ApiResponse> HttpClient::send(ApiRequest request) const {
    // Copy what the request needs: the client may go away while it is in flight.
    const HttpClientSettings settings = m_settings;
    QNetworkRequest networkRequest(resolve(settings.baseUrl, request));
    networkRequest.setTransferTimeout(settings.timeoutMs);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(settings.maxRedirects);
    networkRequest.setRawHeader("Accept", "application/json");
    if (settings.bearerToken)
        networkRequest.setRawHeader("Authorization", "Bearer " + settings.bearerToken().toUtf8());

    QByteArray payload;
    const bool hasBody = request.body || request.bodyText;
    if (hasBody) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, settings.contentType);
        if (request.bodyText)
            payload = *request.bodyText;
        else
            payload = request.body->isArray()
                          ? QJsonDocument(request.body->toArray()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(request.body->toObject()).toJson(QJsonDocument::Compact);
    }

    // The request's address and header names only: the Authorization value is a secret.
    qCDebug(lcHttp).noquote() << "Request url:" << loggedUrl(networkRequest.url());
    QStringList headerNames;
    for (const QByteArray &name : networkRequest.rawHeaderList())
        headerNames << QString::fromLatin1(name);
    qCDebug(lcHttp).noquote() << "Request header:" << headerNames.join(QStringLiteral(", "));

    QNetworkAccessManager &manager = sharedManager();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        hasBody ? manager.sendCustomRequest(networkRequest, request.method, payload)
                : manager.sendCustomRequest(networkRequest, request.method),
        [](QNetworkReply *r) { r->deleteLater(); });
    QList<QSslError> refused;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&refused](const QList<QSslError> &errors) { refused = errors; });
    // One deadline for the whole request, its body included: the transfer time-out only bounds the
    // gap between two pieces, so a body that trickles would never end.
    bool pastDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&pastDeadline, r = reply.get()] {
        pastDeadline = true;
        r->abort();
    });
    deadline.start(settings.timeoutMs);
    co_await reply.get();
    deadline.stop();

    ApiResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status line whose body then stalled or was cut is no answer: nothing of it is taken.
    const bool cut = status.isValid() && (pastDeadline || isTransportError(reply->error()));
    if (status.isValid() && !cut) {
        response.statusCode = status.toInt();
        response.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({name, value});
        const QByteArray bytes = reply->readAll();
        response.rawBody = bytes;
        if (!bytes.isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
            if (error.error == QJsonParseError::NoError)
                response.body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        }
    } else {
        // Qt reports an expired transfer time-out as a cancelled operation, as the deadline's abort.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        // A cut answer leaves its outcome as open as a time-out: whatever it made may have been made.
        response.timedOut = timedOut || cut;
        if (!refused.isEmpty())
            response.statusText = describeRefusedCertificate(reply->url().host(), refused);
        else if (pastDeadline)
            response.statusText =
                QStringLiteral("The request was not answered completely within %1 seconds "
                               "and was cancelled (%2)")
                    .arg(settings.timeoutMs / 1000.0)
                    .arg(reply->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        else if (cut)
            response.statusText =
                QStringLiteral("The answer was cut off before its end (%1)").arg(reply->errorString());
        else
            response.statusText = describeFailure(*reply, settings.timeoutMs, timedOut);
        qCWarning(lcHttp).noquote() << "No response:" << response.statusText;
    }
    co_return response;
}

QCoro::Task<QByteArray> HttpClient::download(QString url) const {
    // The base URL is not applied, and neither the bearer token nor an Accept header is set here.
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(m_settings.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_settings.maxRedirects);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        sharedManager().get(request), [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    co_return reply->readAll();
}
