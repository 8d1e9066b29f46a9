/*
 * Drives the STOMP client against a running broker and judges it by the signals it emits and the
 * lines it logs. The first step writes the broker's address and account into the global
 * configuration; the tests of the shared foreground client pass no settings and depend on that,
 * while the others build a client of their own. A typical test attaches its spies, activates,
 * waits for the expected number of subscriptions, then publishes over a second connection and
 * checks what arrived. The waits run the event loop, so signals are delivered during them. Tests
 * that stop or suspend the broker bring it back, since later ones use the same one.
 */
#include "core/app_config.h"
#include "realtime/realtime.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"
#include "services/stomp/stomp_link.h"

#include "../../common/log_capture.h"
#include "../../common/test_broker.h"
#include "../../common/test_support.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <atomic>

using Subscription = QPair<QString, QString>; // id, destination

namespace {
/// The payloads of the client-to-server WebSocket frames in @p bytes (masked, as clients send them).
QList<QByteArray> clientFrames(QByteArray bytes) {
    QList<QByteArray> out;
    // The smallest masked frame has two header bytes and four mask bytes, so with fewer than 6
    // left there is nothing more to decode. The check also covers the reads of bytes 2 and 3
    // below.
    while (bytes.size() >= 6) {
        const auto b1 = quint8(bytes[1]);
        qsizetype length = b1 & 0x7f;
        qsizetype at = 2;
        // A length field of 126 means that the real length follows in two bytes, high byte first.
        // With 0x01 0x2C that gives 256 + 44 = 300; the mask then starts at byte 4, the payload at
        // byte 8, and the whole frame takes 308 bytes.
        if (length == 126) {
            length = (quint8(bytes[2]) << 8) | quint8(bytes[3]);
            at = 4;
        } else if (length == 127) {
            return out; // not sent by this client
        }
        // An unmasked frame or one whose payload has not fully arrived ends the decoding. The
        // frames before it are still returned, so a recording that stops in the middle of a frame
        // can be used.
        if (!(b1 & 0x80) || bytes.size() < at + 4 + length)
            return out;
        const QByteArray mask = bytes.mid(at, 4);
        QByteArray payload = bytes.mid(at + 4, length);
        // The four mask bytes repeat over the payload, and a second XOR with the same byte
        // restores the original.
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ mask[i % 4]);
        out << payload;
        // The next frame now starts at index 0, where the loop expects it. A frame with a 5-byte
        // payload removes 2 + 4 + 5 = 11 bytes.
        bytes.remove(0, at + 4 + length);
    }
    return out;
}

// Turns the recorded signals into id and destination pairs, in the order of emission. A start
// index of 3 skips the three subscriptions of a first activation; one at or past the end gives an
// empty list.
QList<Subscription> subscriptions(const QSignalSpy &spy, qsizetype from = 0) {
    QList<Subscription> out;
    for (qsizetype i = from; i < spy.size(); ++i)
        out << Subscription{spy[i][0].toString(), spy[i][1].toString()};
    return out;
}
} // namespace

// The broker client against a real RabbitMQ with Web-STOMP.
class TestStompBroker : public QObject {
    Q_OBJECT

    TestBroker m_broker;

    /// Waits until @p spy has @p count entries.
    static bool waitFor(QSignalSpy &spy, int count, int timeoutMs) {
        // Runs the event loop while waiting and returns as soon as the count is reached. More
        // entries than asked for also pass, so a test that cares about surplus ones compares the
        // exact size afterwards.
        return QTest::qWaitFor([&] { return spy.size() >= count; }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase() {
        realtime::install(); // messages and clicks reach the features, as at start-up
        const auto broker = TestBroker::fromEnvironment();
        if (!broker)
            OVU_PEER_MISSING("No test broker: run through ./test, which starts RabbitMQ");
        m_broker = *broker;
        AppConfig config = exampleConfig();
        // These values must be in the global configuration before the first test, because the
        // tests of the foreground client hand it topics but no address or account.
        config.brokerUrl = m_broker.url;
        config.brokerLogin = m_broker.login;
        config.brokerVirtualHost = m_broker.vhost;
        config.brokerPasscode = m_broker.passcode;
        AppConfig::setGlobal(config);
    }

    // Qt Test calls this after each test function and each data row, also when a check has
    // returned early. The foreground client is shared, so a connection left active would carry its
    // topics into the next test.
    void cleanup() { stompWebSocketDeactivateForeground(); }

    // The alert and count topics go first: alerts are not fetched again after a reconnect, notices are.
    void activationSubscribesFixedTopicsFirst_data() {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QList<Subscription>>("expected");
        // The empty list stands for an activation without a topic argument; the test turns it into
        // std::nullopt. The two fixed topics are expected even then.
        QTest::newRow("nothing") << QStringList{}
                                 << QList<Subscription>{{"sub-0", "/topic/subscribe-count"},
                                                        {"sub-1", "/topic/alert-notification"}};
        // The caller's topics follow the fixed ones in the given order and the ids count on:
        // "topic/a" becomes destination "/topic/a" with id sub-2, "topic/b" gets sub-3.
        QTest::newRow("a and b") << QStringList{"topic/a", "topic/b"}
                                 << QList<Subscription>{{"sub-0", "/topic/subscribe-count"},
                                                        {"sub-1", "/topic/alert-notification"},
                                                        {"sub-2", "/topic/a"},
                                                        {"sub-3", "/topic/b"}};
    }
    void activationSubscribesFixedTopicsFirst() {
        QFETCH(QStringList, topics);
        QFETCH(QList<Subscription>, expected);
        // The spy is attached before the activation so that the first subscription cannot be
        // missed.
        QSignalSpy subscribed(&stompForegroundClient(), &StompClient::subscribed);
        stompWebSocketActivateForeground(topics.isEmpty() ? std::nullopt
                                                          : std::optional<QStringList>(topics));
        QVERIFY(waitFor(subscribed, int(expected.size()), 15000));
        // Leaves time for a subscription too many to show up; the wait above ends at the expected
        // number and would not notice it.
        QTest::qWait(100);
        QCOMPARE(subscriptions(subscribed), expected);
    }

    void thaiTopicReceivesMessages() {
        // The topic name and the body both hold Thai text, so each has to survive the way to the
        // broker and back unchanged to match the log line below.
        const QString topic = QStringLiteral("topic/ข่าว-วอร์ด-3");
        QSignalSpy subscribed(&stompForegroundClient(), &StompClient::subscribed);
        LogCapture log;
        stompWebSocketActivateForeground(QStringList{topic});
        // Three subscriptions: the two fixed topics and the one given here. Publishing starts
        // after that, because a topic does not keep messages for later subscribers.
        QVERIFY(waitFor(subscribed, 3, 15000));
        TestPublisher publisher(m_broker);
        QVERIFY(publisher.isReady());
        QVERIFY(publisher.publish(topic, R"({"title":"ทดสอบ"})"));
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Received message from ") + topic +
                                           QStringLiteral(": {\"title\":\"ทดสอบ\"}")) == 1,
                                 5000);
    }

    // One bad message from one publisher must not close the connection of every subscriber: a body
    // that is not UTF-8 and a body over the frame limit are dropped with a log line each, and the
    // next message arrives on the same connection.
    void badBodiesKeepTheConnection() {
        const QString topic = QStringLiteral("topic/hostile");
        StompClient &client = stompForegroundClient();
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        LogCapture log;
        stompWebSocketActivateForeground(QStringList{topic});
        QVERIFY(waitFor(subscribed, 3, 15000));
        TestPublisher publisher(m_broker);
        QVERIFY(publisher.isReady());
        // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this body cannot be decoded as
        // text.
        QVERIFY(publisher.publish(topic, "{\"title\":\"\xff\xfe\"}"));
        // The size follows the client's own limit, so the test still holds when the limit changes.
        // The JSON around the filler adds 14 bytes, which makes the body 1014 bytes longer than
        // the limit.
        const QByteArray huge =
            "{\"content\":\"" + QByteArray(client.settings().limits.maxFrameBytes + 1000, 'x') + "\"}";
        QVERIFY(publisher.publish(topic, huge));
        QVERIFY(publisher.publish(topic, R"({"title":"after"})"));
        // The good message is sent last, over the same publisher and topic. Once it is logged the
        // two bad ones have been dealt with, and their log lines can be counted without another
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Received message from ") + topic +
                                           QStringLiteral(": {\"title\":\"after\"}")) == 1,
                                 10000);
        QCOMPARE(log.count(QStringLiteral("is not UTF-8")), 1);
        QCOMPARE(log.count(QStringLiteral("is over the limit of %1 bytes and was dropped")
                               .arg(client.settings().limits.maxFrameBytes)),
                 1);
        // The log has to name the destination too, so that a dropped message can be traced to its
        // topic.
        QVERIFY2(log.text().contains(QStringLiteral("from /topic/hostile")), qPrintable(log.text()));
        QCOMPARE(lost.size(), 0);
        QCOMPARE(client.state(), StompClient::State::Connected);
    }

    // Every installed client holds the clients' broker account: with it nobody can publish a notice,
    // only the backend's account can.
    void theClientsAccountCannotPublish() {
        const QString topic = QStringLiteral("topic/forged");
        StompClient &client = stompForegroundClient();
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        LogCapture log;
        stompWebSocketActivateForeground(QStringList{topic});
        QVERIFY(waitFor(subscribed, 3, 15000));
        {
            TestPublisher forger(m_broker, true);
            QVERIFY(forger.isReady()); // it may connect and subscribe
            // The broker answers the publish by closing the connection.
            QSignalSpy refused(&forger.client(), &StompClient::connectionLost);
            // The publish call itself succeeds, since it hands the frame over; the refusal shows
            // later as a lost connection. The spy is therefore in place before the call.
            QVERIFY(forger.publish(topic, R"({"title":"forged"})"));
            QVERIFY(refused.wait(10000));
        }
        TestPublisher backend(m_broker);
        QVERIFY(backend.isReady());
        QVERIFY(backend.publish(topic, R"({"title":"real"})"));
        // The genuine message doubles as a marker: it is sent after the forged one was refused, so
        // its arrival shows that the subscription works and that the silence about the forged one
        // means something.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("{\"title\":\"real\"}")) == 1, 10000);
        // Searches for the end of the forged body, not for the bare word, because the topic name
        // also contains "forged" and appears in the log line of the genuine message.
        QCOMPARE(log.count(QStringLiteral("forged\"}")), 0);
    }

    // A new topic list changes the subscriptions on the live connection: no second connection, no
    // gap; the old topic is unsubscribed, the new one subscribed under a fresh id.
    void newTopicsChangeTheLiveConnection() {
        StompClient &client = stompForegroundClient();
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        QSignalSpy bye(&client, &StompClient::disconnectSent);
        LogCapture log;
        // The result tells whether a live connection was kept and changed: false for this first
        // activation, true for the second one below.
        QVERIFY(!stompWebSocketActivateForeground(QStringList{QStringLiteral("topic/first")}));
        QVERIFY(waitFor(subscribed, 3, 15000));
        QVERIFY(stompWebSocketActivateForeground(QStringList{QStringLiteral("topic/second")}));
        QCOMPARE(bye.size(), 0);
        // Compared without a wait, so the new subscription has to be made within the activation
        // call. The first activation used sub-0 to sub-2; the count goes on at sub-3 and no id is
        // reused on the same connection.
        QCOMPARE(subscriptions(subscribed, 3), (QList<Subscription>{{"sub-3", "/topic/second"}}));
        QCOMPARE(log.count(QStringLiteral("Unsubscribed from: topic/first")), 1);
        // Gives a second connection, if one had been started, time to appear in the spy.
        QTest::qWait(500);
        QCOMPARE(connected.size(), 1);

        // One connection only: a message arrives once; the old topic's none.
        TestPublisher publisher(m_broker);
        QVERIFY(publisher.publish(QStringLiteral("topic/first"), R"({"title":"old"})"));
        // Published exactly once, on a topic that both activations subscribe to. A second
        // connection with the same subscription would log it twice.
        QVERIFY(publisher.publish(QStringLiteral("topic/subscribe-count"),
                                  R"({"channelId":1,"subscribeCount":2})"));
        // The broker may not have processed the new subscription yet, and a message sent before
        // that is lost. The condition publishes again on each poll until one arrives, so several
        // copies are possible and the check asks for more than zero.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (log.count(QStringLiteral("Received message from topic/second")) == 0)
                    publisher.publish(QStringLiteral("topic/second"), R"({"title":"new"})");
                return log.count(QStringLiteral("Received message from topic/second")) > 0;
            },
            10000));
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Received message from topic/subscribe-count")), 1,
                                  5000);
        // Waits a little longer for a second copy, since the check above is satisfied by the
        // first.
        QTest::qWait(300);
        QCOMPARE(log.count(QStringLiteral("Received message from topic/subscribe-count")), 1);
        QCOMPARE(log.count(QStringLiteral("Received message from topic/first")), 0);
    }

    // A handler that changes the topics (new topics after joining a channel) finishes with its own
    // message and topic intact; the new topic is subscribed on the same connection.
    void reactivationFromInsideAHandler() {
        StompClient &client = stompForegroundClient();
        QSignalSpy connected(&client, &StompClient::connected);
        QStringList seen;
        StompClient::State stateInside = StompClient::State::Inactive;
        // The handler changes the topics first and reads its frame and topic afterwards. If the
        // activation released or replaced either of them, the entry added to the list would be
        // wrong.
        setStompMessageHandler([&](const StompFrame &frame, const QString &topic) {
            if (topic == QLatin1String("topic/before")) {
                stompWebSocketActivateForeground(QStringList{QStringLiteral("topic/after")});
                stateInside = client.state();
            }
            seen << topic + QLatin1Char(' ') + QString::fromUtf8(frame.body);
        });
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        stompWebSocketActivateForeground(QStringList{QStringLiteral("topic/before")});
        QVERIFY(waitFor(subscribed, 3, 15000));
        TestPublisher publisher(m_broker);
        QVERIFY(publisher.isReady());
        QVERIFY(publisher.publish(QStringLiteral("topic/before"), "one"));
        // The fourth entry is the topic subscribed from inside the handler, after the three of the
        // first activation.
        QVERIFY(waitFor(subscribed, 4, 15000)); // the new topic, on the same connection
        QCOMPARE(subscribed.at(3).at(1).toString(), QStringLiteral("/topic/after"));
        QCOMPARE(connected.size(), 1);
        // The broker may take the publication before the new subscription: publish until it arrives.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (seen.size() < 2)
                    publisher.publish(QStringLiteral("topic/after"), "two");
                return seen.size() >= 2;
            },
            10000));
        realtime::install();
        // Only the first two entries are compared, because the repeated publishing above can
        // deliver "two" more than once.
        QCOMPARE(seen.mid(0, 2),
                 (QStringList{QStringLiteral("topic/before one"), QStringLiteral("topic/after two")}));
        QCOMPARE(stateInside, StompClient::State::Connected); // the old connection until the handler ended
    }

    // Through a relay that records what the client sends, to the real broker, which accepts it: the
    // upgrade request carries the account as Basic authorisation, the first frame is CONNECT with the
    // versions, heart-beats and account.
    void upgradeAndConnectAsTheBrokerReceivesThem() {
        QTcpServer relay;
        // Port 0 lets the system pick a free port, which is put into the client's address further
        // down.
        QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
        QByteArray sent;
        QList<QTcpSocket *> sockets;
        connect(&relay, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *client = relay.nextPendingConnection();
            // The broker-side socket is a child of the client-side one and goes with it. Each of
            // the two connections below uses the opposite socket as its context, so forwarding
            // ends when either socket is destroyed.
            auto *broker = new QTcpSocket(client);
            sockets << client;
            connect(client, &QTcpSocket::readyRead, broker, [client, broker, &sent] {
                const QByteArray bytes = client->readAll();
                // Only this direction is recorded, so the buffer holds the upgrade request
                // followed directly by the client's WebSocket frames.
                sent += bytes;
                broker->write(bytes);
            });
            connect(broker, &QTcpSocket::readyRead, client,
                    [client, broker] { client->write(broker->readAll()); });
            broker->connectToHost(m_broker.url.host(), quint16(m_broker.url.port()));
            // Blocks until the broker-side socket is open. The client's first bytes are handled by
            // the event loop after this slot returns and need a connected socket to be passed on
            // to.
            broker->waitForConnected(5000);
        });
        StompClient client;
        StompSettings settings = m_broker.settings();
        QUrl url = m_broker.url;
        // Only the port changes; the path stays that of the broker, which the request line is
        // compared with below.
        url.setPort(relay.serverPort());
        settings.url = url;
        client.setSettings(settings);
        QSignalSpy connected(&client, &StompClient::connected);
        client.activate();
        QVERIFY(connected.wait(15000)); // the broker took what it received

        const qsizetype headEnd = sent.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        // Keeping two bytes past the end index preserves the last header's CR LF. "A\r\nB\r\n\r\n"
        // has its end at 4, the first 6 bytes are split, and the entries are "A\r", "B\r" and an
        // empty one.
        const QList<QByteArray> head = sent.left(headEnd + 2).split('\n'); // each line ends in CR LF
        QCOMPARE(head.first().trimmed(), "GET " + m_broker.url.path().toUtf8() + " HTTP/1.1");
        const QByteArray account = (m_broker.login + QLatin1Char(':') + m_broker.passcode).toUtf8();
        // The list is searched for a whole entry, not for a part of a line, which is why the
        // expected text includes the CR left over from the split.
        QVERIFY2(head.contains("Authorization: Basic " + account.toBase64() + '\r'),
                 sent.left(headEnd).constData());
        QVERIFY(head.contains(QByteArrayLiteral("Upgrade: websocket\r")));
        QVERIFY(head.contains(QByteArrayLiteral("Sec-WebSocket-Version: 13\r")));
        // Skips the four bytes that close the HTTP head; the first WebSocket frame starts right
        // behind them.
        const QList<QByteArray> frames = clientFrames(sent.mid(headEnd + 4));
        QVERIFY(!frames.isEmpty());
        // The virtual host goes as "host" (this test's own, which the broker accepted).
        QVERIFY(!m_broker.vhost.isEmpty());
        // The comparison is byte for byte, so the order of the headers counts as well. The NUL
        // that ends a STOMP frame is added as a separate array, because a C string literal would
        // stop before it.
        QCOMPARE(frames.first(), "CONNECT\naccept-version:1.0,1.1,1.2\nheart-beat:5000,5000\nlogin:" +
                                     m_broker.login.toUtf8() + "\npasscode:" + m_broker.passcode.toUtf8() +
                                     "\nhost:" + m_broker.vhost.toUtf8() + "\n\n" + QByteArray(1, '\0'));
        client.deactivate();
    }

    void brokerRestartResubscribesOnce() {
        StompClient &client = stompForegroundClient();
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        stompWebSocketActivateForeground(QStringList{QStringLiteral("topic/restart")});
        QVERIFY(waitFor(connected, 1, 15000));
        QVERIFY(m_broker.control({QStringLiteral("stop_app")}));
        // The loss has to be seen before the broker is started again; otherwise the second
        // connection could not be told apart from the first.
        QVERIFY(waitFor(lost, 1, 15000));
        QVERIFY(m_broker.control({QStringLiteral("start_app")}));
        QVERIFY(waitFor(connected, 2, 30000));
        // Time for a surplus connection or subscription to appear before the exact counts are
        // compared.
        QTest::qWait(500);
        QCOMPARE(connected.size(), 2);
        QCOMPARE(subscribed.size(), 6); // three topics, once per connection
        // The ids start again at sub-0 on a new connection, unlike a topic change on a live one,
        // where they count on.
        QCOMPARE(subscriptions(subscribed, 3), (QList<Subscription>{{"sub-0", "/topic/subscribe-count"},
                                                                    {"sub-1", "/topic/alert-notification"},
                                                                    {"sub-2", "/topic/restart"}}));
    }

    void deactivationDuringTheWaitStopsAttempts() {
        StompClient &client = stompForegroundClient();
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        stompWebSocketActivateForeground();
        QVERIFY(waitFor(connected, 1, 15000));
        QVERIFY(m_broker.control({QStringLiteral("stop_app")}));
        QVERIFY(waitFor(lost, 1, 15000));
        // Waiting is the state between a lost connection and the next attempt, the moment at which
        // this test deactivates.
        QCOMPARE(client.state(), StompClient::State::Waiting);
        // The capture starts after the first connection was made, so a "Connecting..." line in it
        // can only come from a later attempt.
        LogCapture log;
        stompWebSocketDeactivateForeground();
        // The broker is brought back before the pause, so a retry that was still pending would
        // find it running and raise the connection count.
        QVERIFY(m_broker.control({QStringLiteral("start_app")}));
        QTest::qWait(6000);
        QCOMPARE(log.count(QStringLiteral("Connecting...")), 0);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(client.state(), StompClient::State::Inactive);
    }

    void silentBrokerIsDetectedByHeartBeatLoss() {
        StompClient client;
        client.setSettings(m_broker.settings());
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        client.activate();
        QVERIFY(waitFor(connected, 1, 15000));
        QVERIFY(m_broker.signal(QStringLiteral("STOP")));
        // The result is kept and checked after the broker has been resumed. A check here would
        // return on failure and leave the broker suspended for the tests that follow.
        const bool detected = waitFor(lost, 1, 20000);
        QVERIFY(m_broker.signal(QStringLiteral("CONT")));
        QVERIFY(detected);
        // The suspended broker does not close the connection, so the loss has to come from the
        // client's own heart-beat check, and the reason text confirms it.
        QCOMPARE(lost[0][0].toString(), QStringLiteral("heart-beat lost"));
        QCOMPARE(client.state(), StompClient::State::Waiting);
        QVERIFY(waitFor(connected, 2, 30000)); // and it comes back
        client.deactivate();
    }

    void wrongPasscodeClosesAndRetries() {
        StompClient client;
        StompSettings settings = m_broker.settings();
        settings.passcode = QStringLiteral("wrong");
        // A delay of one second lets two refused attempts fit well inside the 15 seconds allowed
        // below.
        settings.reconnectDelayMs = 1000;
        client.setSettings(settings);
        QSignalSpy errors(&client, &StompClient::stompError);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        LogCapture log;
        client.activate();
        QVERIFY(waitFor(lost, 2, 15000)); // closed by us, retried, refused again
        // At least two, not exactly two: a further attempt may already have been refused by the
        // time the counts are read.
        QVERIFY(errors.size() >= 2);
        QVERIFY(log.count(QStringLiteral("Connecting...")) >= 2);
        client.deactivate();
    }

    void silentPeerHitsTheConnectTimeout() {
        // The server and the sockets it handed out go in a fixed order at the end: sockets first,
        // after their pending events, then the server (its own TCP sockets refer to them).
        auto *server = new QWebSocketServer(QStringLiteral("silent"), QWebSocketServer::NonSecureMode);
        QVERIFY(server->listen(QHostAddress::LocalHost, 0));
        QList<QWebSocket *> kept;
        // The server accepts the WebSocket but sends no STOMP frame. The client therefore gets
        // past the upgrade and then waits for a CONNECTED that does not come, until the 800 ms set
        // below run out.
        connect(server, &QWebSocketServer::newConnection, this,
                [&] { kept << server->nextPendingConnection(); });
        StompClient client;
        StompSettings settings = m_broker.settings();
        settings.url = QUrl(QStringLiteral("ws://127.0.0.1:%1/stomp").arg(server->serverPort()));
        settings.connectTimeoutMs = 800;
        client.setSettings(settings);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        client.activate();
        QVERIFY(waitFor(lost, 1, 5000));
        QCOMPARE(lost[0][0].toString(), QStringLiteral("connection time-out"));
        QCOMPARE(client.state(), StompClient::State::Waiting);
        client.deactivate();
        server->close();
        for (QWebSocket *socket : std::as_const(kept)) {
            socket->abort();
            socket->deleteLater();
        }
        // Runs the event loop so that the deferred deletions of the sockets happen before the
        // server is deleted.
        QTest::qWait(50);
        delete server;
    }

    void cyclesLeakNothingAndRenumber() {
        StompClient client;
        StompSettings settings = m_broker.settings();
        client.setSettings(settings);
        // Both counts are taken before the first activation and are the values to which eight
        // cycles have to return.
        const int childrenBefore = int(client.findChildren<QObject *>().size());
        const int linksBefore = StompLink::liveCount();
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy subscribed(&client, &StompClient::subscribed);
        // Runs on every connection, so each cycle makes one subscription and releases it again.
        client.setOnConnect(
            [&client] { client.subscribe(QStringLiteral("/topic/cycle"), [](const StompFrame &) {}); });
        for (int i = 1; i <= 8; ++i) {
            client.activate();
            // The spy adds up over the cycles, so cycle i waits for the i-th connection in total.
            QVERIFY(waitFor(connected, i, 15000));
            // Numbering restarts with each cycle; a counter that went on would give sub-1 in the
            // second one.
            QCOMPARE(subscribed.last()[0].toString(), QStringLiteral("sub-0"));
            client.deactivate();
        }
        QTest::qWait(1500); // goodbyes finish
        // Objects given to deleteLater() remain children until the event is handled, so these
        // events are sent before the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(int(client.findChildren<QObject *>().size()), childrenBefore);
        // The link count is polled for up to three seconds, since links may end somewhat later
        // than the client's children.
        QVERIFY(QTest::qWaitFor([&] { return StompLink::liveCount() == linksBefore; }, 3000));
    }

    // The broker connection does not depend on this thread: while it is busy for 30 s the heart-beats
    // go on, and every notice and alert sent meanwhile arrives afterwards, in order.
    void aBusyThreadLosesNothing() {
        StompClient client;
        client.setSettings(m_broker.settings());
        QSignalSpy connected(&client, &StompClient::connected);
        QSignalSpy lost(&client, &StompClient::connectionLost);
        QStringList alerts;
        QStringList notices;
        client.setOnConnect([&] {
            client.subscribe(QStringLiteral("/topic/busy-alerts"),
                             [&](const StompFrame &f) { alerts << QString::fromUtf8(f.body); });
            client.subscribe(QStringLiteral("/topic/busy-notices"),
                             [&](const StompFrame &f) { notices << QString::fromUtf8(f.body); });
        });
        client.activate();
        QVERIFY(waitFor(connected, 1, 15000));
        QTest::qWait(300); // the subscriptions are in place at the broker

        // Another thread publishes, as the backend would, while this one is blocked.
        constexpr int kEach = 60;
        const StompSettings settings = m_broker.publisherSettings();
        // Written by the publishing thread and read by this one, hence atomic.
        std::atomic<int> sent{0};
        std::unique_ptr<QThread> publisher(QThread::create([&] {
            // The client is created inside the thread, so it belongs to that thread and its events
            // are handled by the loop below, not by the blocked one.
            StompClient other;
            other.setSettings(settings);
            QEventLoop loop;
            QObject::connect(&other, &StompClient::connected, &loop, &QEventLoop::quit);
            // Ends the wait after 15 seconds if no connection comes. The state check then keeps
            // the sending loop from running, and the total compared at the end falls short.
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            other.activate();
            loop.exec();
            for (int i = 0; i < kEach && other.state() == StompClient::State::Connected; ++i) {
                other.send(QStringLiteral("/topic/busy-alerts"), "alert " + QByteArray::number(i));
                other.send(QStringLiteral("/topic/busy-notices"), "notice " + QByteArray::number(i));
                sent += 2;
                // Spreads the sending over 60 × 450 ms = 27 s, so it fits in the 30 seconds during
                // which the receiving thread is blocked.
                QThread::msleep(450);
            }
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec(); // the last frames leave
            other.deactivate();
        }));
        publisher->start();
        QThread::sleep(30); // the busy interface thread: no events handled here
        // The thread uses this function's locals by reference, so it has to end before they do.
        QVERIFY(publisher->wait(30000));
        // Confirms that everything was sent, so that a gap in the received lists below points to
        // the receiving side.
        QCOMPARE(sent.load(), 2 * kEach);

        QStringList wantedAlerts;
        QStringList wantedNotices;
        for (int i = 0; i < kEach; ++i) {
            wantedAlerts << QStringLiteral("alert %1").arg(i);
            wantedNotices << QStringLiteral("notice %1").arg(i);
        }
        // The first event handling on this thread since the long sleep; the messages that arrived
        // meanwhile are delivered to the handlers here.
        QVERIFY(QTest::qWaitFor([&] { return alerts.size() >= kEach && notices.size() >= kEach; }, 10000));
        // Comparing whole lists catches a missing, doubled or misplaced message. Order is checked
        // within each topic, not between the two.
        QCOMPARE(alerts, wantedAlerts);
        QCOMPARE(notices, wantedNotices);
        // No loss and a single connection show that the messages came over the original connection
        // and not after a reconnect.
        QCOMPARE(lost.size(), 0);
        QCOMPARE(connected.size(), 1);
        client.deactivate();
    }
};

// Builds a main() with a QCoreApplication, which supplies the event loop without a display. The
// moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStompBroker)
#include "tst_stomp_broker.moc"
