#include "single_instance.h"

#include "core/logging.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
#ifdef Q_OS_WIN
    return QLatin1String(kName); // \\.\pipe\ovu_notification_services
#else
    // A socket in the user's own runtime folder: one instance per user, not per machine.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath(QLatin1String(kName));
#endif
}

bool SingleInstance::claim(const QStringList &arguments) {
    const QString name = serverName();
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000)) {
            socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
            socket.write("\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            qCInfo(lcDesktop) << "Another instance runs: it takes over";
            return false;
        }
    }
    // Nobody answered: a socket file left by a crashed run is removed, then we listen.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcDesktop).noquote() << "Cannot listen for later starts:" << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QJsonArray list = QJsonDocument::fromJson(peer->readLine()).array();
                QStringList received;
                for (const QJsonValue &v : list)
                    received << v.toString();
                Q_EMIT argumentsReceived(received);
            });
        }
    });
    return true;
}
