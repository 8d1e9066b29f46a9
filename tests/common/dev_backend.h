/*
 * Runs the backend executable as a child process, talks to it over HTTP and listens to what
 * reaches the broker. start() writes the settings file, launches the process and learns its
 * address from a line on standard output; the URL helpers, clientConfig() and the request helpers
 * build on that address, so start() must have succeeded first. Standard output gathers in one
 * buffer, which is searched for the address, the broker message and the update key. The request
 * helpers all end in raw(), which blocks on a nested event loop. TopicListener works apart from
 * the backend object, over its own STOMP connection.
 */
#pragma once

#include "services/http/http_client.h"
#include "test_broker.h"
#include "test_support.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

/// A private reference backend for one test: its own database in a temporary folder, the broker of
/// ./test (when there is one), and identity settings of its own.
class DevBackend {
public:
    // The identity values are plain members that both start() and clientConfig() read, which is
    // how the two sides agree. A test that wants other values sets them before start(); a later
    // change reaches the client's configuration but not the running backend.
    QString mophClientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Padded to a fixed length: the 14 characters of the text are followed by 26 zeros, 40 in all.
    QString mophClientSecret = QStringLiteral("TestMophSecret").leftJustified(40, QLatin1Char('0'));
    QString providerClientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // 15 characters and 17 zeros give 32.
    QString providerSecretKey = QStringLiteral("TestProviderKey").leftJustified(32, QLatin1Char('0'));
    QString redirectUri = QStringLiteral("http://127.0.0.1:8000");

    ~DevBackend() { stop(); }

    /// A configuration's "broker" section for @p broker with an account.
    static QJsonObject brokerSection(const TestBroker &broker, const QString &login,
                                     const QString &passcode) {
        QJsonObject section{{QStringLiteral("url"), broker.url.toString()},
                            {QStringLiteral("login"), login},
                            {QStringLiteral("passcode"), passcode}};
        // The key is left out, not written empty, when the broker names no virtual host.
        if (!broker.vhost.isEmpty())
            section.insert(QStringLiteral("virtualHost"), broker.vhost);
        return section;
    }

    /// Starts the backend; answers whether it listens. @p extra adds command-line options.
    bool start(const QStringList &extra = {}) {
        if (!m_dir.isValid())
            return false;
        QJsonObject config{
            {QStringLiteral("moph"), QJsonObject{{QStringLiteral("clientId"), mophClientId},
                                                 {QStringLiteral("clientSecret"), mophClientSecret}}},
            {QStringLiteral("providerId"), QJsonObject{{QStringLiteral("clientId"), providerClientId},
                                                       {QStringLiteral("secretKey"), providerSecretKey}}},
            {QStringLiteral("signIn"), QJsonObject{{QStringLiteral("redirectUri"), redirectUri}}},
        };
        // The backend gets the publisher account; clientConfig() gives the client the other login
        // of the same broker.
        if (const auto broker = TestBroker::fromEnvironment())
            config.insert(QStringLiteral("broker"),
                          brokerSection(*broker, broker->publisherLogin, broker->publisherPasscode));
        QFile file(m_dir.filePath(QStringLiteral("devserver.json")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(config).toJson());
        // Closing flushes the settings to disk before the process that reads them is launched.
        file.close();
        // Forget the previous run: an old "listening on" line left in the buffer would match at
        // once and give the old port. The data folder is not cleared, so a second start() on this
        // object is pointed at the same data.
        m_output.clear();
        m_url.clear();
        // Standard error stays out of m_output, so the searches see standard output alone;
        // waitForBroker() reads the error channel separately.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 leaves the choice of port to the system, so the real one is known only from the
        // line matched below.
        m_process.start(QStringLiteral(OVU_DEVSERVER_EXECUTABLE),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"),
                                    file.fileName(), QStringLiteral("--data"),
                                    m_dir.filePath(QStringLiteral("data"))} +
                            extra);
        static const QRegularExpression listening(
            QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        // The wait ends on an address or on a process that is not running, so a failed launch does
        // not cost the full 30 seconds. Since both endings make the wait succeed, the address is
        // checked once more to tell them apart.
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_process.readAllStandardOutput();
                       const auto match = listening.match(QString::fromUtf8(m_output));
                       if (match.hasMatch())
                           m_url = match.captured(1);
                       return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
                   },
                   30000) &&
               !m_url.isEmpty();
    }
    void stop() {
        // Asks politely first and kills after 5 seconds. Calling it again is harmless, as a
        // process that is not running is skipped; the address and the output stay readable until
        // the next start().
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
    }
    /// Waits until the backend says it reached the broker.
    bool waitForBroker() {
        const bool connected = QTest::qWaitFor(
            [&] {
                // The search covers the whole buffer, not just the new bytes, so the message is
                // found even if start() already read it or it came in two pieces.
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("broker connected");
            },
            20000);
        if (!connected) // what the backend said of its broker connection, for the failure's reader
            qWarning().noquote() << "The backend did not reach the broker; its output ends with:\n"
                                 << QString::fromUtf8(m_output.right(2000))
                                 << QString::fromUtf8(m_process.readAllStandardError().right(2000));
        return connected;
    }

    /// Everything the backend printed so far (one line per request: "Method /path -> status").
    QByteArray output() {
        // Cumulative since the last start(): to look at new requests only, a test remembers the
        // size before its action.
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    [[nodiscard]] QString url() const { return m_url; }
    // -1 while no address is known.
    [[nodiscard]] int port() const { return QUrl(m_url).port(); }
    /// The client's configuration for this backend (from the documented example), as JSON.
    [[nodiscard]] QJsonObject clientConfig() const {
        QFile example(QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"));
        (void)example.open(QIODevice::ReadOnly);
        QJsonObject config = QJsonDocument::fromJson(example.readAll()).object();
        // Each insert replaces the example's whole section, so keys the example has inside
        // "backend", "moph" and the others set here do not survive; sections not named here pass
        // through unchanged.
        config.insert(QStringLiteral("backend"),
                      QJsonObject{{QStringLiteral("scheme"), QStringLiteral("http")},
                                  {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                  {QStringLiteral("port"), port()}});
        config.insert(QStringLiteral("moph"),
                      QJsonObject{{QStringLiteral("baseUrl"), m_url + QStringLiteral("/moph")},
                                  {QStringLiteral("clientId"), mophClientId},
                                  {QStringLiteral("clientSecret"), mophClientSecret}});
        config.insert(QStringLiteral("providerId"),
                      QJsonObject{{QStringLiteral("baseUrl"), m_url + QStringLiteral("/provider")},
                                  {QStringLiteral("clientId"), providerClientId},
                                  {QStringLiteral("secretKey"), providerSecretKey}});
        config.insert(QStringLiteral("signIn"), QJsonObject{{QStringLiteral("redirectUri"), redirectUri}});
        config.insert(QStringLiteral("avatar"),
                      QJsonObject{{QStringLiteral("baseUrl"), m_url + QStringLiteral("/avatar")}});
        QJsonObject update{{QStringLiteral("host"), m_url}};
        static const QRegularExpression key(QStringLiteral("update public key ([A-Za-z0-9+/=]+)"));
        // This method is const and reads nothing new from the process: the key is found only if
        // start(), waitForBroker() or output() has already taken in its line. Without a match the
        // section carries no "publicKey".
        if (const auto match = key.match(QString::fromUtf8(m_output)); match.hasMatch())
            update.insert(QStringLiteral("publicKey"), match.captured(1));
        config.insert(QStringLiteral("update"), update);
        config.insert(QStringLiteral("signOut"),
                      QJsonObject{{QStringLiteral("animationUrl"),
                                   m_url + QStringLiteral("/animations/sign-out.json")}});
        if (const auto broker = TestBroker::fromEnvironment())
            config.insert(QStringLiteral("broker"), brokerSection(*broker, broker->login, broker->passcode));
        return config;
    }
    [[nodiscard]] QString api() const { return m_url + QStringLiteral("/api/v1"); }

    /// One request with the bytes as given; answers status, headers and body.
    struct Raw {
        // Stays 0 when no HTTP answer came, for example on a refused connection.
        int status = 0;
        QByteArray body;
        // Empty when the body is not a JSON object, an array included; the body field still has
        // the bytes.
        QJsonObject json;
        QByteArray location;
    };
    // @p token is the complete header value, scheme included. @p hasToken is separate so that a
    // test can tell sending an empty token from sending no Authorization header.
    Raw raw(const QByteArray &method, const QString &url, const QByteArray &body = {},
            const QString &token = {}, bool hasToken = false) {
        static QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        // Redirects are not followed: the caller gets the redirect's own status and its target in
        // Raw::location.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (hasToken)
            request.setRawHeader("Authorization", token.toUtf8());
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Blocks the caller but keeps events running, so timers and signals of a client in the
        // same process can fire during the call.
        loop.exec();
        Raw out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
        out.location = reply->rawHeader("Location");
        reply->deleteLater();
        return out;
    }
    /// A backend call as the client makes it: JSON body, "Authorization: Bearer <token>".
    Raw call(const QByteArray &method, const QString &pathAndQuery, const QJsonObject &body,
             const QString &token) {
        // An empty object is sent as no body at all, whereas dev() sends "{}" for it.
        return raw(method, api() + pathAndQuery,
                   body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact),
                   QStringLiteral("Bearer ") + token, true);
    }
    Raw get(const QString &pathAndQuery, const QString &token) {
        return call("GET", pathAndQuery, {}, token);
    }
    Raw dev(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        return raw(method, m_url + path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    /// The channel named @p name as @p token's holder (@p userId) sees it in the directory; empty
    /// when there is none.
    QJsonObject channelNamed(qint64 userId, const QString &name, const QString &token) {
        // Asks for type 1, then type 2, and the first exact match wins. The encoded name must be
        // the last arg(): "a,b" becomes "a%2Cb", and a later arg() could take its "%2" for a place
        // marker. Only the first 100 results of each type are looked at.
        for (int type : {1, 2}) {
            const auto r =
                get(QStringLiteral("/subscribed-unsubscribed-channels?googleUserId=%1&channelTypeId=%2"
                                   "&page=1&pageSize=100&search=%3")
                        .arg(userId)
                        .arg(type)
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(name))),
                    token);
            // The search may return similar names, so only an equal one counts. A failed request
            // has no "data" and simply adds no rows.
            for (const QJsonValue &v : r.json.value(QStringLiteral("data")).toArray())
                if (v[QStringLiteral("channelName")].toString() == name)
                    return v.toObject();
        }
        return {};
    }
    /// Posts a notice to @p channelId as its creator would (through the broker to its followers);
    /// answers the status.
    int postNotice(qint64 channelId, const QString &content) {
        return dev("POST", QStringLiteral("/dev/notices"),
                   QJsonObject{{QStringLiteral("channelId"), channelId},
                               {QStringLiteral("content"), content}})
            .status;
    }
    /// A session token for @p userId without the identity round trip.
    QString session(qint64 userId) {
        // Missing keys fall through the chain as empty values, so a refused request shows up as an
        // empty string.
        return dev("POST", QStringLiteral("/dev/sessions"), QJsonObject{{QStringLiteral("userId"), userId}})
            .json.value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("jwt"))
            .toString();
    }
    QString digest() {
        return dev("GET", QStringLiteral("/dev/digest"))
            .json.value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("digest"))
            .toString();
    }

private:
    // Declared before m_process and therefore destroyed after it, so the folder outlives the
    // process that works in it.
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    QString m_url;
};

/// Collects the JSON bodies that arrive on broker topics.
class TopicListener {
public:
    explicit TopicListener(const TestBroker &broker) { m_client.setSettings(broker.publisherSettings()); }
    // m_client is declared first and so destroyed last, after the containers its callbacks write
    // to; it is deactivated here while they still exist.
    ~TopicListener() { m_client.deactivate(); }

    /// Connects and subscribes to @p topics ("topic/…"); answers once a probe sent to each topic came
    /// back, so the broker has the subscriptions in place (a sent SUBSCRIBE alone does not say that).
    bool listen(const QStringList &topics) {
        // Set before activate(), so the connection cannot come up without it. The topics are
        // captured by value because the callback may run after listen() has returned.
        m_client.setOnConnect([this, topics] {
            for (const QString &topic : topics)
                m_client.subscribe(QLatin1Char('/') + topic, [this, topic](const StompFrame &frame) {
                    const QJsonObject body = QJsonDocument::fromJson(frame.body).object();
                    // Probes are sorted out here and never appear in on(), not even those of
                    // another listener on the same topic. Any other frame is kept, one without a
                    // JSON object as an empty object.
                    if (body.contains(QStringLiteral("listenerProbe")))
                        m_probed.insert(topic);
                    else
                        m_bodies.append({topic, body});
                });
        });
        // The spy has to exist before activate(), or early confirmations would go uncounted.
        QSignalSpy subscribed(&m_client, &StompClient::subscribed);
        m_client.activate();
        if (!QTest::qWaitFor([&] { return subscribed.size() >= topics.size(); }, 15000))
            return false;
        for (const QString &topic : topics)
            m_client.send(QLatin1Char('/') + topic, R"({"listenerProbe":true})");
        // The set holds each topic once and is never emptied, so @p topics must be free of
        // duplicates and listen() is meant for one call per listener: the same topic given twice
        // would leave the size at 1 and never reach 2.
        return QTest::qWaitFor([&] { return m_probed.size() == topics.size(); }, 10000);
    }
    /// The bodies seen on @p topic so far.
    QList<QJsonObject> on(const QString &topic) const {
        // Bodies come in order of arrival. @p topic must be spelled as it was given to listen(),
        // without the leading slash added for the broker.
        QList<QJsonObject> out;
        for (const auto &[t, body] : m_bodies)
            if (t == topic)
                out.append(body);
        return out;
    }
    /// Waits until @p topic has had @p count bodies.
    bool waitFor(const QString &topic, int count = 1, int timeoutMs = 10000) {
        // Counts everything since the last clear(), not since this call: with one body already
        // there, the default returns at once. To await a second one, pass 2 or call clear() before
        // the action.
        return QTest::qWaitFor([&] { return on(topic).size() >= count; }, timeoutMs);
    }
    // Drops the bodies only; the subscriptions and the probe record remain, so listening goes on.
    void clear() { m_bodies.clear(); }

private:
    StompClient m_client;
    QList<QPair<QString, QJsonObject>> m_bodies;
    QSet<QString> m_probed;
};
