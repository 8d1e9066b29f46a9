#include "stomp_client.h"

#include "core/logging.h"

#include "web_socket_stream.h"

#include <QHash>
#include <QNetworkRequest>

struct StompClient::Connection {
    std::unique_ptr<WebSocketStream, void (*)(WebSocketStream *)> socket{nullptr, [](WebSocketStream *s) {
                                                                             // A finished stream calls no
                                                                             // handler again.
                                                                             s->disconnect();
                                                                             s->abort();
                                                                             s->deleteLater();
                                                                         }};
    StompParser parser;
    bool stompConnected = false;
    bool errorReported = false;
    int nextSubscription = 0;
    QHash<QByteArray, MessageHandler> handlers;
    QTimer connectTimeout;
    QTimer heartBeatOut;
    QTimer heartBeatIn; // re-armed by every received byte
};

StompClient::StompClient(QObject *parent)
    : QObject(parent) {
    m_attemptTimer.setSingleShot(true);
    m_connectDelayTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, &StompClient::beginAttempt);
    connect(&m_connectDelayTimer, &QTimer::timeout, this, &StompClient::attempt);
}

StompClient::~StompClient() {
    m_active = false;
    m_connection.reset();
}

void StompClient::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void StompClient::defer(bool start) {
    const bool alreadyQueued = m_deferredStart.has_value();
    m_deferredStart = start; // the last request wins
    if (alreadyQueued)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::optional<bool> start = std::exchange(m_deferredStart, std::nullopt);
            if (start && *start)
                activate();
            else if (start)
                deactivate();
        },
        Qt::QueuedConnection);
}

void StompClient::activate() {
    if (m_dispatching)
        return defer(true);
    m_deferredStart.reset(); // a direct call supersedes a deferred one
    if (m_active)
        deactivate();
    m_active = true;
    scheduleAttempt(0);
}

void StompClient::scheduleAttempt(int delayMs) {
    // One timer holds the one pending attempt: restarting it supersedes any earlier one.
    m_connectDelayTimer.stop();
    setState(delayMs > 0 ? State::Waiting : State::Connecting);
    m_attemptTimer.start(delayMs);
}

void StompClient::beginAttempt() {
    if (!m_active)
        return;
    setState(State::Connecting);
    qCInfo(lcStomp) << "Waiting to connect...";
    m_connectDelayTimer.start(m_settings.connectDelayMs);
}

void StompClient::attempt() {
    if (!m_active)
        return;
    qCInfo(lcStomp) << "Connecting...";
    setState(State::Connecting);
    m_connection = std::make_unique<Connection>();
    m_connection->parser = StompParser(m_settings.limits);
    Connection *c = m_connection.get();
    c->socket.reset(new WebSocketStream());
    WebSocketStream *socket = c->socket.get();

    connect(socket, &WebSocketStream::connected, this, [this, c] { onSocketConnected(c); });
    // Text and binary messages alike: the bytes go to the frame parser as they arrive.
    socket->setPayloadHandler(
        [this, c](const QByteArray &bytes, qsizetype size) { onBytes(c, bytes, size); });
    connect(socket, &WebSocketStream::errorOccurred, this,
            [this, c](QAbstractSocket::SocketError) { reportSocketError(c); });
    connect(socket, &WebSocketStream::disconnected, this, [this, c] {
        // A refused connection may report its close before its error: report the error first.
        if (c->socket->error() != QAbstractSocket::UnknownSocketError)
            reportSocketError(c);
        onSocketClosed(c, c->socket->closeReason().isEmpty() ? QStringLiteral("the socket closed")
                                                             : c->socket->closeReason());
    });

    c->connectTimeout.setSingleShot(true);
    connect(&c->connectTimeout, &QTimer::timeout, this, [this, c] {
        qCWarning(lcStomp) << "No CONNECTED within" << m_settings.connectTimeoutMs
                           << "ms; giving up this attempt";
        onSocketClosed(c, QStringLiteral("connection time-out"));
    });
    c->connectTimeout.start(m_settings.connectTimeoutMs);

    QNetworkRequest request(m_settings.url);
    const QByteArray credentials =
        (m_settings.login + QLatin1Char(':') + m_settings.passcode).toUtf8().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    socket->open(request);
}

void StompClient::reportSocketError(Connection *c) {
    if (m_connection.get() != c || c->errorReported)
        return;
    c->errorReported = true;
    const QString text = c->socket->errorString();
    qCWarning(lcStomp).noquote() << QStringLiteral("WebSocket Error: ") + text;
    Q_EMIT webSocketError(text);
}

void StompClient::onSocketConnected(Connection *c) {
    if (m_connection.get() != c)
        return;
    StompFrame connectFrame{"CONNECT", {}, {}};
    connectFrame.addHeader("accept-version", "1.0,1.1,1.2")
        .addHeader("heart-beat", QByteArray(QByteArray::number(m_settings.heartBeatOutgoingMs) + ',' +
                                            QByteArray::number(m_settings.heartBeatIncomingMs)))
        .addHeader("login", m_settings.login.toUtf8())
        .addHeader("passcode", m_settings.passcode.toUtf8());
    sendRaw(c, connectFrame.serialize());
}

void StompClient::onBytes(Connection *c, const QByteArray &bytes, qsizetype size) {
    if (m_connection.get() != c || m_deferredStart)
        return; // gone, or about to be replaced

    if (c->heartBeatIn.interval() > 0)
        c->heartBeatIn.start(); // anything received proves the broker alive
    if (!c->parser.feed(bytes, size)) {
        qCWarning(lcStomp).noquote() << "Protocol error from the broker:" << c->parser.error();
        c->socket->close(1002, QStringLiteral("STOMP protocol error"));
        onSocketClosed(c, QStringLiteral("protocol error: ") + c->parser.error());
        return;
    }
    for (const StompParser::Dropped &dropped : c->parser.takeDropped()) {
        qCWarning(lcStomp).noquote()
            << QStringLiteral("A %1 frame of %2 bytes%3 is over the limit of %4 bytes and was dropped")
                   .arg(QString::fromLatin1(dropped.command))
                   .arg(dropped.bytes)
                   .arg(dropped.destination.isEmpty()
                            ? QString()
                            : QStringLiteral(" from ") + QString::fromUtf8(dropped.destination))
                   .arg(m_settings.limits.maxFrameBytes);
    }
    const QList<StompFrame> frames = c->parser.takeFrames();
    const bool outer = !std::exchange(m_dispatching, true);
    for (const StompFrame &frame : frames) {
        if (m_connection.get() != c || m_deferredStart)
            break; // closed, or a handler asked for a new connection: the rest is dropped
        onFrame(c, frame);
    }
    if (outer)
        m_dispatching = false;
}

namespace {
/// "sx,sy" of a heart-beat header; zeros when absent or malformed.
std::pair<int, int> heartBeatPair(const QByteArray &header) {
    const QList<QByteArray> parts = header.split(',');
    if (parts.size() != 2)
        return {0, 0};
    bool ok1 = false, ok2 = false;
    const int x = parts[0].trimmed().toInt(&ok1), y = parts[1].trimmed().toInt(&ok2);
    return {ok1 && x > 0 ? x : 0, ok2 && y > 0 ? y : 0};
}
} // namespace

void StompClient::onFrame(Connection *c, const StompFrame &frame) {
    if (frame.command == "CONNECTED") {
        c->connectTimeout.stop();
        c->stompConnected = true;
        const auto [serverSends, serverWants] = heartBeatPair(frame.header("heart-beat"));
        if (m_settings.heartBeatOutgoingMs > 0 && serverWants > 0) {
            c->heartBeatOut.setInterval(std::max(m_settings.heartBeatOutgoingMs, serverWants));
            connect(&c->heartBeatOut, &QTimer::timeout, this, [this, c] { sendRaw(c, "\n"); });
            c->heartBeatOut.start();
        }
        if (m_settings.heartBeatIncomingMs > 0 && serverSends > 0) {
            c->heartBeatIn.setSingleShot(true);
            c->heartBeatIn.setInterval(2 * std::max(m_settings.heartBeatIncomingMs, serverSends));
            connect(&c->heartBeatIn, &QTimer::timeout, this, [this, c] {
                qCWarning(lcStomp) << "No heart-beat from the broker for" << c->heartBeatIn.interval()
                                   << "ms";
                onSocketClosed(c, QStringLiteral("heart-beat lost"));
            });
            c->heartBeatIn.start();
        }
        setState(State::Connected);
        qCInfo(lcStomp) << "Connected to STOMP";
        Q_EMIT connected();
        if (m_onConnect)
            m_onConnect();
        return;
    }
    if (frame.command == "MESSAGE") {
        const auto it = c->handlers.constFind(frame.header("subscription"));
        if (it == c->handlers.constEnd())
            return; // unsubscribed meanwhile
        // A copy runs: the handler may change the subscriptions, and with them the table.
        const MessageHandler handler = *it;
        handler(frame);
        return;
    }
    if (frame.command == "ERROR") {
        const QString message = QString::fromUtf8(frame.header("message"));
        qCWarning(lcStomp).noquote() << "ERROR from the broker:" << message;
        Q_EMIT stompError(message);
        // The broker may leave the socket open (a refused CONNECT): close it, the reconnect follows.
        onSocketClosed(c, QStringLiteral("ERROR frame: ") + message);
        return;
    }
    // RECEIPT and anything else: nothing to do while active.
}

void StompClient::onSocketClosed(Connection *c, const QString &reason) {
    if (m_connection.get() != c)
        return;
    dropConnection();
    if (!m_active)
        return;
    qCInfo(lcStomp).noquote() << QStringLiteral("Connection lost (%1); reconnecting in %2 ms")
                                     .arg(reason)
                                     .arg(m_settings.reconnectDelayMs);
    Q_EMIT connectionLost(reason);
    scheduleAttempt(m_settings.reconnectDelayMs);
}

void StompClient::dropConnection() {
    // Timers and handlers go with the connection object; the socket is aborted and deleted later.
    m_connection.reset();
}

void StompClient::deactivate() {
    if (m_dispatching)
        return defer(false);
    m_deferredStart.reset();
    m_active = false;
    m_attemptTimer.stop();
    m_connectDelayTimer.stop();
    std::unique_ptr<Connection> c = std::move(m_connection);
    setState(State::Inactive);
    if (!c || !c->socket)
        return;
    if (!c->stompConnected || c->socket->state() != QAbstractSocket::ConnectedState)
        return; // c's deleter aborts the socket at once

    // Say goodbye: DISCONNECT with a receipt, then close on the receipt, the broker's close or a
    // short time-out. The old connection lives on by itself until then; a new one may start at once.
    const QByteArray receipt = "disconnect-" + QByteArray::number(m_disconnectReceipts++);
    StompFrame bye{"DISCONNECT", {}, {}};
    bye.addHeader("receipt", receipt);
    c->heartBeatOut.stop();
    c->heartBeatIn.stop();
    c->connectTimeout.stop();
    WebSocketStream *socket = c->socket.release();
    socket->disconnect(this);
    socket->sendBinaryMessage(bye.serialize());
    Q_EMIT disconnectSent(QString::fromLatin1(receipt));
    auto parser = std::make_shared<StompParser>(m_settings.limits);
    auto finish = [socket] {
        socket->disconnect();
        socket->close();
        socket->deleteLater();
    };
    auto finished = std::make_shared<bool>(false);
    auto once = [finish, finished] {
        if (!*finished) {
            *finished = true;
            finish();
        }
    };
    socket->setPayloadHandler([parser, receipt, once](const QByteArray &bytes, qsizetype size) {
        if (parser->feed(bytes, size)) {
            for (const auto &f : parser->takeFrames())
                if (f.command == "RECEIPT" && f.header("receipt-id") == receipt)
                    return once();
        }
    });
    connect(socket, &WebSocketStream::disconnected, socket, once);
    QTimer::singleShot(m_settings.disconnectTimeoutMs, socket, once);
}

QString StompClient::subscribe(const QString &destination, MessageHandler handler) {
    Connection *c = m_connection.get();
    if (!c || !c->stompConnected)
        return {};
    const QByteArray id = "sub-" + QByteArray::number(c->nextSubscription++);
    c->handlers.emplace(id, std::move(handler));
    StompFrame frame{"SUBSCRIBE", {}, {}};
    frame.addHeader("id", id).addHeader("destination", destination.toUtf8()).addHeader("ack", "auto");
    sendRaw(c, frame.serialize());
    Q_EMIT subscribed(QString::fromLatin1(id), destination);
    return QString::fromLatin1(id);
}

bool StompClient::unsubscribe(const QString &id) {
    Connection *c = m_connection.get();
    if (!c || !c->stompConnected || !c->handlers.remove(id.toLatin1()))
        return false;
    StompFrame frame{"UNSUBSCRIBE", {}, {}};
    frame.addHeader("id", id.toLatin1());
    sendRaw(c, frame.serialize());
    return true;
}

bool StompClient::send(const QString &destination, const QByteArray &body, const QByteArray &contentType) {
    Connection *c = m_connection.get();
    if (!c || !c->stompConnected)
        return false;
    StompFrame frame{"SEND", {}, body};
    frame.addHeader("destination", destination.toUtf8())
        .addHeader("content-type", contentType)
        .addHeader("content-length", QByteArray::number(body.size()));
    sendRaw(c, frame.serialize());
    return true;
}

void StompClient::sendRaw(Connection *c, const QByteArray &bytes) {
    if (c && c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
        c->socket->sendBinaryMessage(bytes);
}
