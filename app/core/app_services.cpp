#include "app_services.h"

#include "registry.h"
#include "router.h"

#include <QJSEngine>

AppServices *AppServices::create(QQmlEngine *, QJSEngine *) {
    static AppServices *services = new AppServices();
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&Router::global(), QJSEngine::CppOwnership);
    return services;
}

QObject *AppServices::find(const QString &className) const {
    QObject *object = Registry::global().findByName(className);
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

bool AppServices::isRegistered(const QString &className) const {
    return Registry::global().isRegisteredName(className);
}

Router *AppServices::router() const {
    return &Router::global();
}
