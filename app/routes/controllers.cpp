/*
 * Gives QML one object through which it reads the registered controllers and the endpoint. The
 * getters look their type up in the global registry at the moment of the call and keep no pointer
 * here. A change of the registry's entries is passed on as the one signal that the properties
 * share, which makes QML bindings read them again.
 */
#include "controllers.h"

#include "core/registry.h"

#include <QJSEngine>

// Signal to signal: any change of entries notifies every property, including those whose
// controller stayed the same.
Controllers::Controllers() {
    connect(&Registry::global(), &Registry::entriesChanged, this, &Controllers::changed);
}

Controllers *Controllers::create(QQmlEngine *, QJSEngine *) {
    static Controllers *controllers = new Controllers(); // lives until the process ends
    // Without this the QML engine could delete the object on its own shutdown, while the static
    // pointer still hands it to the next caller.
    QJSEngine::setObjectOwnership(controllers, QJSEngine::CppOwnership);
    return controllers;
}

// Looked up afresh on each read, as in the getters below, so a controller that was removed and
// registered again is not answered with its old pointer.
HomeController *Controllers::home() const {
    return Registry::global().findIfRegistered<HomeController>();
}

AlertController *Controllers::alerts() const {
    return Registry::global().findIfRegistered<AlertController>();
}

NotifierController *Controllers::notifier() const {
    return Registry::global().findIfRegistered<NotifierController>();
}

FeedController *Controllers::feed() const {
    return Registry::global().findIfRegistered<FeedController>();
}

FeedGroupMemberController *Controllers::members() const {
    return Registry::global().findIfRegistered<FeedGroupMemberController>();
}

ChannelController *Controllers::channel() const {
    return Registry::global().findIfRegistered<ChannelController>();
}

CreateChannelController *Controllers::createChannel() const {
    return Registry::global().findIfRegistered<CreateChannelController>();
}

UpdaterController *Controllers::updater() const {
    return Registry::global().findIfRegistered<UpdaterController>();
}

SettingController *Controllers::setting() const {
    return Registry::global().findIfRegistered<SettingController>();
}

PushNotifyController *Controllers::pushNotify() const {
    return Registry::global().findIfRegistered<PushNotifyController>();
}

SignInController *Controllers::signIn() const {
    return Registry::global().findIfRegistered<SignInController>();
}

Endpoint *Controllers::endpoint() const {
    return Registry::global().findIfRegistered<Endpoint>();
}
