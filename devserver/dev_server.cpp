#include "dev_server.h"

#include "avatar.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrlQuery>

DevServer::DevServer() {
    addAvatarRoutes();
}

quint16 DevServer::listen(quint16 port) {
    return m_server.listen(QHostAddress::LocalHost, port);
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
