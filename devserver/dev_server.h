#pragma once

#include <QHttpServer>

/// @brief The reference backend for development and tests, on 127.0.0.1 only.
class DevServer {
public:
    /// What the update host offers: the version in its manifest and the installer's bytes.
    struct UpdateOffer {
        QString version = QStringLiteral(OVU_VERSION);
        qint64 buildNumber = QStringLiteral(OVU_BUILD_NUMBER).toLongLong();
        QByteArray installer;

        /// The offer of @p version, with a stand-in installer that says what it is.
        static UpdateOffer offering(const QString &version);
    };

    DevServer();
    void setUpdateOffer(UpdateOffer offer) { m_offer = std::move(offer); }
    /// Listens on 127.0.0.1:@p port (0: a free port); answers the port, 0 on failure.
    quint16 listen(quint16 port);

private:
    void addAvatarRoutes();
    void addUpdateRoutes();

    QHttpServer m_server;
    quint16 m_port = 0;
    UpdateOffer m_offer;
};
