#pragma once

#include "core/export.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

/// @brief One instance per user: the first start listens on a local channel named
/// "ovu_notification_services" (a named pipe on Windows, a socket in the user's runtime folder
/// elsewhere); a later start hands its arguments over and ends. A lock file held while the instance
/// runs decides which of two simultaneous starts is the first.
class APP_EXPORT SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr auto kName = "ovu_notification_services";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when no other instance runs: this one then listens. False when another instance
    /// answered: @p arguments have been sent to it.
    bool claim(const QStringList &arguments);
    /// The channel's address on this system. On Linux a socket in a folder that is this user's and
    /// nobody else's (the runtime folder when it is, mode 0700; else one under the user's cache);
    /// empty when there is none, and the start then runs on its own rather than talk to a socket
    /// someone else may have put there.
    [[nodiscard]] static QString serverName();
    /// The lock file that decides which of two simultaneous starts is the first.
    [[nodiscard]] static QString lockFilePath();
    /// How long a start that finds the lock taken tries to reach the holder.
    static constexpr int kHandOverWaitMs = 10000;

Q_SIGNALS:
    /// A later start sent its arguments.
    void argumentsReceived(const QStringList &arguments);

private:
    static bool handOver(const QString &name, const QStringList &arguments);

    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};
