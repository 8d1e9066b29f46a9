#pragma once

#include <QHttpServer>

/// @brief The reference backend for development and tests, on 127.0.0.1 only.
class DevServer {
public:
    DevServer();
    /// Listens on 127.0.0.1:@p port (0: a free port); answers the port, 0 on failure.
    quint16 listen(quint16 port);

private:
    void addAvatarRoutes();

    QHttpServer m_server;
};
