/*
 * Puts the configuration's certificate authorities and proxy choice into effect, then logs the
 * proxy mode. The proxy settings are stored before the shared manager is told to use them, and its
 * cached connections are dropped last.
 */
#include "network_settings.h"

#include "core/network_proxy.h"
#include "http_client.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>

Q_DECLARE_LOGGING_CATEGORY(lcHttp)

void applyNetworkSettings(const AppConfig &config) {
    trustCertificateAuthorities(config.extraCaCertificates);
    setProxySettings(config);
    useClientProxies(HttpClient::sharedManager());
    HttpClient::sharedManager().clearConnectionCache(); // none made under other proxies is reused
    // Nothing is set from here on: the same calls above served all three modes, and the switch
    // only picks the log line.
    switch (config.proxy) {
    case AppConfig::Proxy::None:
        qCInfo(lcHttp) << "Connections go directly to their hosts";
        break;
    case AppConfig::Proxy::Named:
        // Host and port only: the address may carry a password.
        qCInfo(lcHttp).noquote() << QStringLiteral("Connections go through the proxy %1:%2")
                                        .arg(config.proxyUrl.host())
                                        .arg(config.proxyUrl.port());
        break;
    case AppConfig::Proxy::System:
        qCInfo(lcHttp) << "Connections follow the system's proxy settings";
        break;
    }
}
