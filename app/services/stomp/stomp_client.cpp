#include "stomp_client.h"

#include "core/logging.h"

#include "stomp_link.h"

#include <QHash>
#include <QNetworkRequest>

struct StompClient::Connection {
    quint64 serial = 0;
    StompLink *link = nullptr; // lives on the broker thread; deleted there
    bool stompConnected = false;
    int nextSubscription = 0;
    QHash<QByteArray, MessageHandler> handlers;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() {
        if (link) {
            // Whatever it still reports is dropped by its serial; it goes on its own thread.
            link->disconnect();
            link->deleteLater();
        }
    }
};

StompClient::StompClient(QObject *parent)
    : QObject(parent) {
    qRegisterMetaType<QList<StompFrame>>();
    m_attemptTimer.setSingleShot(true);
    m_connectDelayTimer.setSingleShot(true);
    connect(&m_attemptTimer, &QTimer::timeout, this, &StompClient::beginAttempt);
    connect(&m_connectDelayTimer, &QTimer::timeout, this, &StompClient::attempt);
    m_thread.setObjectName(QStringLiteral("STOMP"));
    m_home = new QObject();
    m_home->moveToThread(&m_thread);
    m_thread.start();
}

StompClient::~StompClient() {
    m_active = false;
    m_connection.reset();
    // Every link (a connection still saying goodbye too) goes with the broker thread's home object.
    QMetaObject::invokeMethod(
        m_home, [home = m_home] { delete home; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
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
    Connection *c = m_connection.get();
    c->serial = ++m_serials;
    c->link = new StompLink(m_settings);
    c->link->moveToThread(&m_thread);
    const quint64 serial = c->serial;
    // Queued: the link reports from the broker thread, and its reports are handled here in order.
    connect(c->link, &StompLink::received, this,
            [this, serial](const QList<StompFrame> &frames) { onFrames(serial, frames); });
    connect(c->link, &StompLink::socketError, this, [this, serial](const QString &text) {
        if (m_connection && m_connection->serial == serial)
            Q_EMIT webSocketError(text);
    });
    connect(c->link, &StompLink::closed, this, [this, serial](const QString &reason) {
        if (m_connection && m_connection->serial == serial)
            onSocketClosed(reason);
    });

    QNetworkRequest request(m_settings.url);
    const QByteArray credentials =
        (m_settings.login + QLatin1Char(':') + m_settings.passcode).toUtf8().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    QMetaObject::invokeMethod(
        c->link, [link = c->link, request, home = m_home] { link->open(request, home); },
        Qt::QueuedConnection);
}

void StompClient::onFrames(quint64 serial, const QList<StompFrame> &frames) {
    Connection *c = m_connection.get();
    if (!c || c->serial != serial || m_deferredStart)
        return; // gone, or about to be replaced
    const bool outer = !std::exchange(m_dispatching, true);
    for (const StompFrame &frame : frames) {
        if (m_connection.get() != c || m_deferredStart)
            break; // closed, or a handler asked for a new connection: the rest is dropped
        onFrame(c, frame);
    }
    if (outer)
        m_dispatching = false;
}

void StompClient::onFrame(Connection *c, const StompFrame &frame) {
    if (frame.command == "CONNECTED") {
        if (c->stompConnected)
            return;
        c->stompConnected = true;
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
        onSocketClosed(QStringLiteral("ERROR frame: ") + message);
        return;
    }
    // RECEIPT and anything else: nothing to do while active.
}

void StompClient::onSocketClosed(const QString &reason) {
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
    if (!c || !c->stompConnected)
        return; // c's link is aborted at once

    // Say goodbye: DISCONNECT with a receipt, then close on the receipt, the broker's close or a
    // short time-out. The old link lives on by itself until then; a new one may start at once.
    const QByteArray receipt = "disconnect-" + QByteArray::number(m_disconnectReceipts++);
    StompLink *link = std::exchange(c->link, nullptr);
    link->disconnect(this);
    QMetaObject::invokeMethod(
        link, [link, receipt] { link->sayGoodbye(receipt); }, Qt::QueuedConnection);
    Q_EMIT disconnectSent(QString::fromLatin1(receipt));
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
    if (c && c->link)
        QMetaObject::invokeMethod(
            c->link, [link = c->link, bytes] { link->send(bytes); }, Qt::QueuedConnection);
}
