#pragma once

#include "core/export.h"

#include <QObject>
#include <QStringList>

class QLocalServer;

/// @brief One instance per user: the first start listens on a local channel named
/// "ovu_notification_services" (a named pipe on Windows, a socket in the user's runtime folder
/// elsewhere); a later start hands its arguments over and ends.
class APP_EXPORT SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr auto kName = "ovu_notification_services";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when no other instance runs: this one then listens. False when another instance
    /// answered: @p arguments have been sent to it.
    bool claim(const QStringList &arguments);
    /// The channel's address on this system.
    [[nodiscard]] static QString serverName();

Q_SIGNALS:
    /// A later start sent its arguments.
    void argumentsReceived(const QStringList &arguments);

private:
    QLocalServer *m_server = nullptr;
};
