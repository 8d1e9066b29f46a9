#pragma once

#include "core/export.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/controllers/feed_group_member_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/controllers/push_notify_controller.h"
#include "modules/setting/controllers/setting_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/http/endpoint.h"
#include "services/updater/updater_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// @brief The views' typed access to the controllers the service registry owns: a view holds
/// `readonly property NotifierController controller: Controllers.notifier`, checked by QML's types.
///
/// Each property is the registered instance (made on first use, as the registry makes it) or null
/// when its route has not registered it; the properties are told again when registrations change.
class APP_EXPORT Controllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(HomeController *home READ home NOTIFY changed)
    Q_PROPERTY(AlertController *alerts READ alerts NOTIFY changed)
    Q_PROPERTY(NotifierController *notifier READ notifier NOTIFY changed)
    Q_PROPERTY(FeedController *feed READ feed NOTIFY changed)
    Q_PROPERTY(FeedGroupMemberController *members READ members NOTIFY changed)
    Q_PROPERTY(ChannelController *channel READ channel NOTIFY changed)
    Q_PROPERTY(CreateChannelController *createChannel READ createChannel NOTIFY changed)
    Q_PROPERTY(SignInController *signIn READ signIn NOTIFY changed)
    Q_PROPERTY(PushNotifyController *pushNotify READ pushNotify NOTIFY changed)
    Q_PROPERTY(SettingController *setting READ setting NOTIFY changed)
    Q_PROPERTY(UpdaterController *updater READ updater NOTIFY changed)
    Q_PROPERTY(Endpoint *endpoint READ endpoint NOTIFY changed)
public:
    static Controllers *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] HomeController *home() const;
    [[nodiscard]] AlertController *alerts() const;
    [[nodiscard]] NotifierController *notifier() const;
    [[nodiscard]] FeedController *feed() const;
    [[nodiscard]] FeedGroupMemberController *members() const;
    [[nodiscard]] ChannelController *channel() const;
    [[nodiscard]] CreateChannelController *createChannel() const;
    [[nodiscard]] SignInController *signIn() const;
    [[nodiscard]] PushNotifyController *pushNotify() const;
    [[nodiscard]] SettingController *setting() const;
    [[nodiscard]] UpdaterController *updater() const;
    [[nodiscard]] Endpoint *endpoint() const;

Q_SIGNALS:
    void changed();

private:
    Controllers();
};
