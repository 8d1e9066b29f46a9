#pragma once

#include "test_backend.h"
#include "test_support.h"

#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"

#include <QCoreApplication>

/// A fresh signed-in client for one test of a controller: nothing registered but the backend client
/// (pointed at @p backendPort on 127.0.0.1) and the sign-in objects with @p me; preferences and the
/// alert store in @p dir; no overlays; a broker address where nothing listens, and no broker client.
inline void startSignedIn(quint16 backendPort, const QString &dir, const GoogleUser &me) {
    Registry::global().clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (OverlayService::global().count() > 0)
        OverlayService::global().closeTopmost();
    AppConfig c = exampleConfig();
    c.backendScheme = QStringLiteral("http");
    c.backendHost = QStringLiteral("127.0.0.1");
    c.backendPort = backendPort;
    c.brokerUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1/stomp").arg(closedPort()));
    AppConfig::setGlobal(c);
    SessionCipher::setGlobal(SessionCipher(c.cipherKey, c.cipherIv));
    Preferences::setGlobal(std::make_unique<Preferences>(dir + QStringLiteral("/prefs.json")));
    closeBoxAlerts();
    QVERIFY(ensureBoxAlertInitialized(dir));
    stompWebSocketDeactivateForeground();
    Registry &registry = Registry::global();
    registry.put(new Endpoint());
    registry.put(new BaseServiceApi());
    SignInBinding::dependencies();
    registry.find<SignInController>()->setUser(me);
}
