#include "single_instance.h"

#include "core/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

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

QString SingleInstance::lockFilePath() {
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(QLatin1String(kName) + QStringLiteral(".lock"));
#else
    return serverName() + QStringLiteral(".lock");
#endif
}

bool SingleInstance::handOver(const QString &name, const QStringList &arguments) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
    socket.write("\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    qCInfo(lcDesktop) << "Another instance runs: it takes over";
    return true;
}

bool SingleInstance::claim(const QStringList &arguments) {
    const QString name = serverName();
    // The lock decides who is first, so two starts at the same moment cannot both listen. It is held
    // while this instance runs; the system drops it with the process, and a lock left by a process
    // that is gone is taken over.
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            // The holder may still be starting: it listens within moments.
            QDeadlineTimer deadline(kHandOverWaitMs);
            do {
                if (handOver(name, arguments))
                    return false;
                QThread::msleep(100);
            } while (!deadline.hasExpired());
            if (!m_lock->tryLock(0)) {
                qCWarning(lcDesktop) << "Another instance holds the instance lock but does not answer; this "
                                        "start ends";
                return false;
            }
        } else {
            // An unwritable folder: the socket alone decides, as before there was a lock.
            qCWarning(lcDesktop) << "The instance lock cannot be used:" << m_lock->error();
            m_lock.reset();
            if (handOver(name, arguments))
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
