#include "dev_server.h"

#include "avatar.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

DevServer::UpdateOffer DevServer::UpdateOffer::offering(const QString &version) {
    UpdateOffer offer;
    offer.version = version;
    offer.installer =
        QStringLiteral("OVU Notification Services %1 - development stand-in for the Windows installer\n")
            .arg(version)
            .toUtf8();
    return offer;
}

DevServer::DevServer()
    : m_offer(UpdateOffer::offering(QStringLiteral(OVU_VERSION))) {
    addAvatarRoutes();
    addUpdateRoutes();
}

quint16 DevServer::listen(quint16 port) {
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

void DevServer::addAvatarRoutes() {
    m_server.route(
        QStringLiteral("/avatar/9.x/<arg>/svg"), [](const QString &style, const QHttpServerRequest &request) {
            const QUrlQuery query(request.url());
            const QString seed = query.queryItemValue(QStringLiteral("seed"), QUrl::FullyDecoded);
            const int radius = query.queryItemValue(QStringLiteral("radius")).toInt();
            const QByteArray picture = avatar::svg(style, seed, radius);
            if (picture.isEmpty())
                return QHttpServerResponse("application/json", R"({"message":"unknown avatar style"})",
                                           QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse("image/svg+xml", picture);
        });
}

void DevServer::addUpdateRoutes() {
    m_server.route(QStringLiteral("/notify/ovu-notification-services-version.json"), [this] {
        const QByteArray sha256 =
            QCryptographicHash::hash(m_offer.installer, QCryptographicHash::Sha256).toHex();
        const QJsonArray changes{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("ปรับปรุง")},
                        {QStringLiteral("message"), QStringLiteral("แจ้งเตือนข่าวสารเร็วขึ้น")}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("แก้ไข")},
                        {QStringLiteral("message"), QStringLiteral("แก้ไขการแสดงผลภาษาไทย")}},
        };
        const QJsonObject manifest{
            {QStringLiteral("version"), m_offer.version},
            {QStringLiteral("buildNumber"), m_offer.buildNumber},
            {QStringLiteral("date"), QDate::currentDate().toString(Qt::ISODate)},
            {QStringLiteral("downloadUrl"),
             QStringLiteral("http://127.0.0.1:%1/notify/ovu-notification-services-setup.exe").arg(m_port)},
            {QStringLiteral("sha256"), QString::fromLatin1(sha256)},
            {QStringLiteral("changes"), changes},
        };
        return QHttpServerResponse(manifest);
    });
    m_server.route(QStringLiteral("/notify/ovu-notification-services-setup.exe"),
                   [this] { return QHttpServerResponse("application/octet-stream", m_offer.installer); });
}
