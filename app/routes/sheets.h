#pragma once

#include "core/export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

/// @brief Opens the sheets whose controllers live exactly as long as the sheet: a fresh controller
/// and provider are registered, the sheet is shown, and both are removed once it has closed.
class APP_EXPORT Sheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Sheets *create(QQmlEngine *, QJSEngine *);
    static Sheets &global();

    /// The channel-creation sheet (one at a time).
    Q_INVOKABLE void openCreateChannel() { createChannel(); }
    QCoro::Task<> createChannel();

    /// The member sheet of the open channel (one at a time). It closes by itself when that channel
    /// stops being the open one.
    Q_INVOKABLE void openMembers() { members(); }
    QCoro::Task<> members();

    /// The invite sheet of the open channel: from the header menu (@p fromMemberSheet false: nearly
    /// the window's height, its full width) or from the member sheet's add button (0.8 of the height,
    /// 560 wide; the member list reloads when invitations went out). Answers whether they went out;
    /// the success dialog follows them. It closes by itself when that channel stops being open.
    Q_INVOKABLE void openInvite(bool fromMemberSheet) { invite(fromMemberSheet); }
    QCoro::Task<bool> invite(bool fromMemberSheet);

    /// The compose sheet of a notice (one at a time): the open channel preset when the user created
    /// it. Its controller stays until a send on its way has its answer.
    Q_INVOKABLE void openPushNotify() { pushNotify(); }
    /// The feed menu's "สร้างการแจ้งเตือน": the compose sheet for the open channel.
    Q_INVOKABLE void openPushNotifyForOpenChannel();
    QCoro::Task<> pushNotify();

private:
    Sheets() = default;
};
