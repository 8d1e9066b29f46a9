/*
 * Decides whether a connection goes direct or through a proxy, and through which.
 * setProxySettings() keeps the choice in one shared config and installs a factory for the
 * application; useClientProxies() gives a single manager a factory of the same kind. Both
 * factories answer through the one-argument proxyFor(), which looks at the shared config on each
 * query, so a manager set up earlier follows later settings. The rules themselves are in the
 * three-argument proxyFor(), which gets its config and environment as arguments.
 */
#include "network_proxy.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QProcessEnvironment>

namespace {

/// The environment's proxy variables, by their lower-case names (the lower-case spelling wins).
QHash<QString, QString> proxyEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> out;
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
        const QString lower = QString::fromLatin1(name);
        // The upper-case name is only a fallback for a lower-case one that is not set. A
        // lower-case variable set to nothing hides it, and is then left out below.
        const QString value = env.value(lower, env.value(lower.toUpper()));
        if (!value.isEmpty())
            out.insert(lower, value);
    }
    return out;
}

#ifndef Q_OS_WIN
/// Whether @p host is one that "no_proxy" (comma-separated hosts, domains and "*") lets go direct.
bool bypassed(const QString &host, const QString &noProxy) {
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // Exactly one colon means a port; a bare IPv6 address has more and must stay whole.
        if (const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
            colon > 0 && !entry.contains(QLatin1Char(']')) && entry.count(QLatin1Char(':')) == 1)
            entry.truncate(colon); // "host:port" entries bypass the host
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        const QString h = host.toLower();
        // The added dot keeps matches to whole labels: "ward.example" covers "a.ward.example" but
        // not "backward.example".
        if (!entry.isEmpty() && (h == entry || h.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}
#endif

QNetworkProxy fromUrl(const QUrl &url) {
    // An address without a host gives a direct connection, not an error.
    if (!url.isValid() || url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // The prefix takes in "socks5h" as well; any other scheme, https included, is treated as an
    // HTTP proxy.
    const bool socks = url.scheme().startsWith(QLatin1String("socks5"));
    QNetworkProxy proxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                        quint16(url.port(socks ? 1080 : 8080)));
    proxy.setUser(url.userName(QUrl::FullyDecoded));
    proxy.setPassword(url.password(QUrl::FullyDecoded));
    return proxy;
}

class ClientProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override {
        QUrl url = query.url();
        if (url.isEmpty()) // a raw socket: its host and port, as a WebSocket of ours would be
            url = QUrl(QStringLiteral("https://%1:%2").arg(query.peerHostName()).arg(query.peerPort()));
        return {proxyFor(url)};
    }
};

// Holds AppConfig's defaults until setProxySettings() is first called.
AppConfig &appliedConfig() {
    static AppConfig config;
    return config;
}

} // namespace

void setProxySettings(const AppConfig &config) {
    AppConfig &applied = appliedConfig();
    applied.proxy = config.proxy;
    applied.proxyUrl = config.proxyUrl;
    // Qt takes ownership of the factory and deletes the one before it, hence a new object on each
    // call.
    QNetworkProxyFactory::setApplicationProxyFactory(new ClientProxyFactory());
}

void useClientProxies(QNetworkAccessManager &manager) {
    // The manager's own factory: the application's would send this machine's addresses direct.
    manager.setProxyFactory(new ClientProxyFactory());
}

QNetworkProxy proxyFor(const QUrl &url, const AppConfig &config, const QHash<QString, QString> &environment) {
    if (config.proxy == AppConfig::Proxy::None)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A named proxy applies to every host: the loopback and "no_proxy" exceptions below belong to
    // the system's settings only.
    if (config.proxy == AppConfig::Proxy::Named)
        return fromUrl(config.proxyUrl);
#ifdef Q_OS_WIN
    Q_UNUSED(environment)
    QUrl asked = url;
    if (asked.scheme() == QLatin1String("ws") || asked.scheme() == QLatin1String("wss"))
        asked.setScheme(asked.scheme() == QLatin1String("ws") ? QStringLiteral("http")
                                                              : QStringLiteral("https"));
    const QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(asked));
    // Only the system's first choice is used; further entries in its list are not tried.
    return system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.constFirst();
#else
    // This machine is reached directly, as browsers do under the system's settings.
    const QHostAddress address(url.host());
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || address.isLoopback() ||
        bypassed(url.host(), environment.value(QStringLiteral("no_proxy"))))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const bool secure = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss");
    QString named = environment.value(secure ? QStringLiteral("https_proxy") : QStringLiteral("http_proxy"));
    if (named.isEmpty())
        named = environment.value(QStringLiteral("all_proxy"));
    if (named.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // Without a scheme, QUrl would read "proxy.local:3128" as scheme and path, find no host, and
    // the connection would go direct.
    if (!named.contains(QLatin1String("://")))
        named.prepend(QStringLiteral("http://"));
    return fromUrl(QUrl(named));
#endif
}

QNetworkProxy proxyFor(const QUrl &url) {
    // Read once, at the first call; later changes to the environment are not seen, unlike changes
    // to the config.
    static const QHash<QString, QString> environment = proxyEnvironment();
    return proxyFor(url, appliedConfig(), environment);
}
