#include "single_instance.h"

#include "core/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Whether @p path is a folder itself (not a link to one) that this user owns and nobody else may
/// enter or write.
bool isPrivateFolder(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

/// Where the instance's socket and lock go; empty when no folder is private.
QString instanceFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    // Another user may have made the runtime folder first (with XDG_RUNTIME_DIR unset it is a
    // guessable name in the shared temporary folder): a folder under the user's own cache instead.
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                            .filePath(QStringLiteral("ovu_notification_services-instance"));
    QDir().mkpath(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (isPrivateFolder(own)) {
        qCInfo(lcDesktop)
            << "The runtime folder is not this user's alone: the instance socket is in the cache";
        return own;
    }
    qCWarning(lcDesktop) << "No folder of this user's alone for the instance socket";
    return {};
}

} // namespace
#endif

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
#ifdef Q_OS_WIN
    return QLatin1String(kName); // \\.\pipe\ovu_notification_services
#else
    // A socket in a folder of the user's alone: one instance per user, not per machine.
    const QString folder = instanceFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kName));
#endif
}

QString SingleInstance::lockFilePath() {
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(QLatin1String(kName) + QStringLiteral(".lock"));
#else
    const QString name = serverName();
    return name.isEmpty() ? QString() : name + QStringLiteral(".lock");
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
    if (name.isEmpty()) {
        qCWarning(lcDesktop) << "This start runs without the one-instance check";
        return true;
    }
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
