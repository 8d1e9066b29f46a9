/*
 * Gives QML one AppServices for the process and marks it and the global Router as owned by C++,
 * not by the engine.
 */
#include "app_services.h"

#include "router.h"

#include <QJSEngine>

AppServices *AppServices::create(QQmlEngine *, QJSEngine *) {
    static AppServices *services = new AppServices();
    QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&Router::global(), QJSEngine::CppOwnership);
    return services;
}

Router *AppServices::router() const {
    return &Router::global();
}
