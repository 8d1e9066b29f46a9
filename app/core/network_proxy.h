#pragma once

#include "core/app_config.h"
#include "core/export.h"

#include <QHash>
#include <QNetworkProxy>
#include <QUrl>

class QNetworkAccessManager;

/// The proxy for a connection to @p url (http, https, ws or wss) under the settings applied, or
/// under @p config when one is given.
[[nodiscard]] APP_EXPORT QNetworkProxy proxyFor(const QUrl &url);
[[nodiscard]] APP_EXPORT QNetworkProxy proxyFor(const QUrl &url, const AppConfig &config,
                                                const QHash<QString, QString> &environment);
/// Takes @p config's proxy for every connection from now on (sockets and network managers that ask
/// the application).
APP_EXPORT void setProxySettings(const AppConfig &config);
/// Makes @p manager ask the client's proxies itself: a manager left to the application's factory
/// goes to this machine's addresses directly, a named proxy or not.
APP_EXPORT void useClientProxies(QNetworkAccessManager &manager);
