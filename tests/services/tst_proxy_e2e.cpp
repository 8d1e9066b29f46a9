// Hospital networks: the client goes through the system's proxy or the one its configuration names,
// for the backend, the pictures and the broker's WebSocket (tunnelled with CONNECT); with a named
// proxy nothing goes out beside it.
#include "core/app_config.h"
#include "core/network_proxy.h"
#include "core/registry.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/http/network_settings.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include "../common/client_session.h"
#include "../common/dev_backend.h"
#include "../common/notifier_access.h"
#include "../common/overlay_helpers.h"
#include "../common/quick_helpers.h"
#include "../common/test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Checks row by row which proxy a URL gets from the configured mode and a set of environment
// variables, then runs a real client against a backend on loopback with a recording proxy between
// them. The proxy keeps the first line of a connection's first request, and those lines are the
// evidence that API calls, pictures and the broker's WebSocket passed through it. Stopping the
// proxy while the backend keeps running turns the question round: a refresh must then fail and
// leave no new request in the backend's own log. The end-to-end steps build on one another inside
// a single test.
Q_DECLARE_METATYPE(AppConfig::Proxy)

namespace {

/// A small HTTP proxy on loopback: CONNECT tunnels (https, WebSockets) and plain requests in
/// absolute form, each connection piped to the host its first request names. It keeps the first
/// line of every connection's first request.
class LoopbackProxy : public QObject {
public:
    LoopbackProxy() {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                serve(client);
        });
        // Port 0 lets the system pick a free port. port() then returns it, or 0 if listening
        // failed, which the end-to-end test checks before using it.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QStringList seen() const { return m_seen; }
    // Counts recorded lines, not requests: a second request on a kept connection is piped on
    // unrecorded. A count above zero shows that the proxy was used, not how often.
    [[nodiscard]] int countSeen(const QString &fragment) const {
        int n = 0;
        for (const QString &line : m_seen)
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    /// Ends every tunnel and takes no more connections.
    void stop() {
        // The listener closes first, so no client is taken while the tunnels end. The search finds
        // both ends of a tunnel because serve() makes this object the parent of both sockets.
        m_server.close();
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    }

private:
    void serve(QTcpSocket *client) {
        // A pending connection belongs to m_server, which is a member and not a child of this
        // object; without the new parent stop() would not find the socket.
        client->setParent(this);
        // Shared by handlers that outlive this call: a request head may arrive in pieces and is
        // collected here until it is whole.
        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
            // Once the target is known, the handler connected further down reads the client;
            // reading here as well would take bytes away from it.
            if (client->property("piped").toBool())
                return;
            *buffer += client->readAll();
            // The blank line ends the request head. Until it has arrived nothing is recorded or
            // connected, and the next readyRead looks again.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray first = buffer->left(buffer->indexOf("\r\n"));
            m_seen << QString::fromLatin1(first);
            const QList<QByteArray> parts = first.split(' ');
            if (parts.size() < 3) {
                client->abort();
                return;
            }
            const bool tunnel = parts.at(0) == "CONNECT";
            // For "CONNECT host:8443 HTTP/1.1" the added slashes make the second word an
            // authority, giving the host and port 8443; without them it would not parse as host
            // and port. A plain request carries a whole URL in that place.
            const QUrl target = tunnel ? QUrl(QStringLiteral("//") + QString::fromLatin1(parts.at(1)))
                                       : QUrl(QString::fromLatin1(parts.at(1)));
            auto *upstream = new QTcpSocket(this);
            client->setProperty("piped", true);
            // A tunnel is answered by the proxy itself and its head goes no further, while a plain
            // request is passed on unchanged. The 200 waits for the upstream connection, since it
            // tells the client that the tunnel is open.
            connect(upstream, &QTcpSocket::connected, this, [=] {
                if (tunnel)
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                else
                    upstream->write(*buffer);
                // Bytes behind the head already belong to the tunnel, and 4 is the length of the
                // blank-line marker. With end at 60 and 70 bytes collected, the last 6 are sent
                // on.
                if (tunnel && buffer->size() > end + 4)
                    upstream->write(buffer->mid(end + 4));
                buffer->clear();
                if (client->bytesAvailable())
                    upstream->write(client->readAll());
            });
            connect(client, &QTcpSocket::readyRead, upstream, [=] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client, [=] { client->write(upstream->readAll()); });
            // Closing either side closes the other. disconnectFromHost first sends what is still
            // waiting to be written, so the end of an answer is not cut off as it would be with
            // abort().
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
            upstream->connectToHost(target.host(), quint16(target.port(80)));
        });
    }

    QTcpServer m_server;
    QStringList m_seen;
};

} // namespace

class TestProxyEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Members are destroyed in reverse order, so the temporary folder declared above outlives the
    // client that was started in it.
    DevBackend m_backend;
    client_session::Client m_client;
    LoopbackProxy m_proxy;

private Q_SLOTS:
    // Which proxy a connection takes, from the configuration and the environment.
    void theProxyOfAConnection_data() {
        // QTest stores the values as QVariant, which is why the enum is declared as a metatype at
        // the top.
        QTest::addColumn<AppConfig::Proxy>("mode");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("environment"); // "name=value;..."
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // "host:port", or "" for none
        using P = AppConfig::Proxy;
        const auto row = [](const char *name, P mode, const char *named, const char *env, const char *url,
                            const char *expected) {
            QTest::newRow(name) << mode << QString::fromLatin1(named) << QString::fromLatin1(env)
                                << QString::fromLatin1(url) << QString::fromLatin1(expected);
        };
        // The variable may hold a full URL or, as in the next rows, just host and port; both must
        // come out as host:port.
        row("system, https", P::System, "", "https_proxy=http://proxy.rpw:3128", "https://api.moph.go.th/x",
            "proxy.rpw:3128");
        row("system, the broker's wss as https", P::System, "",
            "https_proxy=proxy.rpw:3128;http_proxy=other:80", "wss://mq.moph.go.th/stomp", "proxy.rpw:3128");
        row("system, ws as http", P::System, "", "https_proxy=proxy.rpw:3128;http_proxy=other:80",
            "ws://mq.moph.go.th/stomp", "other:80");
        row("system, all_proxy", P::System, "", "all_proxy=http://all:8080", "https://a.example/x",
            "all:8080");
        row("system, nothing set", P::System, "", "", "https://a.example/x", "");
        row("system, no_proxy domain", P::System, "", "https_proxy=p:1;no_proxy=.moph.go.th",
            "https://api.moph.go.th/x", "");
        // A bare comparison of endings would match here, because evilmoph.go.th ends in
        // moph.go.th. The proxy must still be used.
        row("system, no_proxy not matching", P::System, "", "https_proxy=p:1;no_proxy=moph.go.th",
            "https://evilmoph.go.th/x", "p:1");
        row("system, no_proxy star", P::System, "", "https_proxy=p:1;no_proxy=*", "https://a.example/x", "");
        row("system, this machine directly", P::System, "", "http_proxy=p:1", "http://127.0.0.1:8080/x", "");
        // Unlike the system mode in the row above, a named proxy also takes connections to this
        // machine. The end-to-end test depends on that, as its backend listens on loopback.
        row("named: every connection", P::Named, "http://10.0.0.9:3128", "https_proxy=p:1",
            "http://127.0.0.1:8080/x", "10.0.0.9:3128");
        row("none: direct whatever the environment", P::None, "", "https_proxy=p:1", "https://a.example/x",
            "");
    }
    void theProxyOfAConnection() {
        QFETCH(AppConfig::Proxy, mode);
        QFETCH(QString, named);
        QFETCH(QString, environment);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        AppConfig config;
        config.proxy = mode;
        config.proxyUrl = QUrl(named);
        // "https_proxy=p:1;no_proxy=*" becomes two entries, and an empty text none. The map is
        // passed as an argument, so the process's own environment need not be changed.
        QHash<QString, QString> env;
        for (const QString &pair : environment.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        const QNetworkProxy proxy = proxyFor(QUrl(url), config, env);
        if (expected.isEmpty()) {
            QCOMPARE(proxy.type(), QNetworkProxy::NoProxy);
        } else {
            QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
            QCOMPARE(QStringLiteral("%1:%2").arg(proxy.hostName()).arg(proxy.port()), expected);
        }
    }

    // A client whose configuration names the proxy: restored from its session, it loads its lists,
    // a picture and a notice over the broker through it; without it, nothing reaches the backend.
    void everythingGoesThroughANamedProxy() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_proxy.port() != 0);
        client_session::usePrivateFolders(QDir(m_home.path()));
        QVERIFY(m_backend.start());
        QVERIFY(m_backend.waitForBroker());
        QJsonObject config = m_backend.clientConfig();
        // The proxy's port is known only at run time, so the entry is added to the configuration
        // the backend gives out.
        config.insert(
            QStringLiteral("proxy"),
            QJsonObject{{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1").arg(m_proxy.port())}});
        QVERIFY(m_client.start(config, m_backend.url(), 2, QDir(m_home.path())));
        QQuickWindow *window = m_client.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        // A loaded row is also a precondition for later, where the last item of this list supplies
        // the channel for the notice.
        QTRY_VERIFY_WITH_TIMEOUT(notifier.internalChannelPages().rowCount() > 0, 15000);
        const QString backend = QStringLiteral("127.0.0.1:%1").arg(QUrl(m_backend.url()).port());
        // A client puts the whole URL in the first line only when it talks to a proxy; sent
        // straight to a server, the line would hold just the path.
        QVERIFY2(m_proxy.countSeen(QStringLiteral("http://") + backend + QStringLiteral("/api/v1/")) > 0,
                 qPrintable(m_proxy.seen().join(QLatin1Char('\n'))));
        // The broker's WebSocket, tunnelled.
        const QUrl broker =
            QUrl(config.value(QStringLiteral("broker")).toObject().value(QStringLiteral("url")).toString());
        QTRY_VERIFY_WITH_TIMEOUT(stompForegroundClient().state() == StompClient::State::Connected, 15000);
        // The tunnel must be open before the connection through it can be made, so the line is
        // already recorded once the state is Connected and needs no waiting.
        QVERIFY(m_proxy.countSeen(QStringLiteral("CONNECT 127.0.0.1:%1").arg(broker.port())) > 0);
        // A notice comes over it.
        // The lists may reload once the broker is connected: the row is looked up each time.
        const qint64 channel = *notifier.internalChannelPages().items().last()->channelId;
        const auto unread = [&notifier, channel] {
            for (const auto &row : notifier.internalChannelPages().items())
                if (row && row->channelId == channel)
                    return row->unreadCount.value_or(0);
            // The row may be absent during a reload. As no count is below -1, this value cannot
            // pass for an arrival in the comparison with the earlier count.
            return qint64(-1);
        };
        const qint64 before = unread();
        bool arrived = false;
        // Up to ten notices, each given 1.5 seconds to raise the unread count, so the loop waits
        // about 15 seconds at most and stops at the first arrival.
        for (int attempt = 0; attempt < 10 && !arrived; ++attempt) {
            QCOMPARE(m_backend.postNotice(channel, QStringLiteral("ผ่านพร็อกซี %1").arg(attempt)), 201);
            arrived = QTest::qWaitFor([&] { return unread() > before; }, 1500);
        }
        QVERIFY(arrived);
        // The avatar picture, from the avatar service on the backend's host.
        QTRY_VERIFY_WITH_TIMEOUT(m_proxy.countSeen(QStringLiteral("/avatar/")) > 0, 15000);

        // The proxy goes: nothing reaches the backend beside it.
        m_proxy.stop();
        // Taken after the proxy stopped and before the refresh, so that one more such line in the
        // log would mean a direct request.
        const int requests = int(m_backend.output().count("Get /api/v1/subscribes"));
        NotifierControllerTestAccess::internalList(notifier).refresh();
        // The request fails where the proxy was (the error dialog says so), and never reaches the
        // backend directly.
        const auto errorDialog = [] {
            for (const QVariantMap &entry : OverlayService::global().entries())
                if (entry.value(QStringLiteral("name")).toString() == QLatin1String("ApiErrorDialog"))
                    return entry.value(QStringLiteral("properties")).toMap();
            return QVariantMap();
        };
        // The dialog marks the end of the failed request. Comparing the counts before it appeared
        // could pass simply because the request had not been tried yet.
        QTRY_VERIFY_WITH_TIMEOUT(!errorDialog().isEmpty(), 15000);
        // No HTTP answer came at all; a backend reached directly would have given a status number.
        QCOMPARE(errorDialog().value(QStringLiteral("statusCode")).toString(), QStringLiteral("null"));
        QCOMPARE(int(m_backend.output().count("Get /api/v1/subscribes")), requests);
        closeAllOverlays();
        m_client.stop();
    }
};

// The client opens a Quick window, so this needs a GUI application and not the guiless one.
QTEST_MAIN(TestProxyEndToEnd)
#include "tst_proxy_e2e.moc"
