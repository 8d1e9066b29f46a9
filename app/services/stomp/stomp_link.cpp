/*
 * Runs one STOMP session over a WebSocket, from connecting to the farewell. Once the socket is up
 * it sends CONNECT; incoming payloads then pass through onBytes() into the parser and leave as
 * lists of frames through received(), and the first CONNECTED starts the heart-beat timers. A
 * session finishes in one of two ways: end() reports closed() once and leaves the object to its
 * owner, while sayGoodbye() reports nothing more, waits for a receipt and deletes the object.
 * m_ended is shared by both and silences whatever arrives late.
 */
#include "stomp_link.h"

#include "core/logging.h"
#include "web_socket_stream.h"

namespace {
/// "sx,sy" of a heart-beat header; zeros when absent or malformed.
std::pair<int, int> heartBeatPair(const QByteArray &header) {
    const QList<QByteArray> parts = header.split(',');
    // The two numbers are judged separately: "10000,x" gives 10000 and 0, while "1,2,3" gives two
    // zeros.
    if (parts.size() != 2)
        return {0, 0};
    bool ok1 = false, ok2 = false;
    const int x = parts[0].trimmed().toInt(&ok1), y = parts[1].trimmed().toInt(&ok2);
    return {ok1 && x > 0 ? x : 0, ok2 && y > 0 ? y : 0};
}
} // namespace

StompLink::StompLink(const StompSettings &settings)
    : m_settings(settings)
    , m_parser(settings.limits) {
    ++s_live;
}

StompLink::~StompLink() {
    --s_live;
    if (m_socket) {
        // A finished stream calls no handler again.
        m_socket->disconnect();
        m_socket->setPayloadHandler({});
        // Signals and payload handler are cut off first, so nothing that aborting sets off can
        // reach an object already being destroyed.
        m_socket->abort();
    }
}

// To be called once per link, since each call creates new timers and a new socket. The given
// object becomes the parent and so the owner.
void StompLink::open(const QNetworkRequest &request, QObject *home) {
    setParent(home);
    m_connectTimeout = new QTimer(this);
    m_heartBeatOut = new QTimer(this);
    m_heartBeatIn = new QTimer(this);
    m_connectTimeout->setSingleShot(true);
    m_heartBeatIn->setSingleShot(true);
    connect(m_connectTimeout, &QTimer::timeout, this, [this] {
        qCWarning(lcStomp) << "No CONNECTED within" << m_settings.connectTimeoutMs
                           << "ms; giving up this attempt";
        end(QStringLiteral("connection time-out"));
    });
    connect(m_heartBeatOut, &QTimer::timeout, this, [this] { send("\n"); });
    connect(m_heartBeatIn, &QTimer::timeout, this, [this] {
        qCWarning(lcStomp) << "No heart-beat from the broker for" << m_heartBeatIn->interval() << "ms";
        end(QStringLiteral("heart-beat lost"));
    });

    m_socket = new WebSocketStream(this);
    connect(m_socket, &WebSocketStream::connected, this, &StompLink::onSocketConnected);
    // Text and binary messages alike: the bytes go to the frame parser as they arrive.
    m_socket->setPayloadHandler([this](const QByteArray &bytes, qsizetype size) { onBytes(bytes, size); });
    connect(m_socket, &WebSocketStream::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { reportSocketError(); });
    connect(m_socket, &WebSocketStream::disconnected, this, [this] {
        if (m_goodbyeReceipt)
            return finishGoodbye();
        // A refused connection may report its close before its error: report the error first.
        if (m_socket->error() != QAbstractSocket::UnknownSocketError)
            reportSocketError();
        end(m_socket->closeReason().isEmpty() ? QStringLiteral("the socket closed")
                                              : m_socket->closeReason());
    });
    // Covers the WebSocket handshake and the wait for CONNECTED together, as it runs on until
    // startHeartBeats() stops it or the link ends.
    m_connectTimeout->start(m_settings.connectTimeoutMs);
    m_socket->open(request);
}

void StompLink::onSocketConnected() {
    // The time-out may have ended the link while the socket was still connecting.
    if (m_ended)
        return;
    StompFrame connectFrame{"CONNECT", {}, {}};
    connectFrame.addHeader("accept-version", "1.0,1.1,1.2")
        .addHeader("heart-beat", QByteArray(QByteArray::number(m_settings.heartBeatOutgoingMs) + ',' +
                                            QByteArray::number(m_settings.heartBeatIncomingMs)))
        .addHeader("login", m_settings.login.toUtf8())
        .addHeader("passcode", m_settings.passcode.toUtf8());
    if (!m_settings.virtualHost.isEmpty())
        connectFrame.addHeader("host", m_settings.virtualHost.toUtf8());
    send(connectFrame.serialize());
}

// Without a connected socket the bytes are dropped silently; the heart-beat timer relies on this.
void StompLink::send(const QByteArray &bytes) {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendBinaryMessage(bytes);
}

void StompLink::onBytes(const QByteArray &bytes, qsizetype size) {
    if (m_ended && !m_goodbyeReceipt)
        return;
    // The interval is 0 until startHeartBeats() sets one, so before that nothing is watched.
    // Calling start() again restarts the countdown.
    if (m_heartBeatIn->interval() > 0 && !m_ended)
        m_heartBeatIn->start(); // anything received proves the broker alive
    if (!m_parser.feed(bytes, size)) {
        if (m_goodbyeReceipt)
            return finishGoodbye();
        qCWarning(lcStomp).noquote() << "Protocol error from the broker:" << m_parser.error();
        // 1002 is the WebSocket close code for a protocol error.
        m_socket->close(1002, QStringLiteral("STOMP protocol error"));
        end(QStringLiteral("protocol error: ") + m_parser.error());
        return;
    }
    for (const StompParser::Dropped &dropped : m_parser.takeDropped()) {
        qCWarning(lcStomp).noquote()
            << QStringLiteral("A %1 frame of %2 bytes%3 is over the limit of %4 bytes and was dropped")
                   .arg(QString::fromLatin1(dropped.command))
                   .arg(dropped.bytes)
                   .arg(dropped.destination.isEmpty()
                            ? QString()
                            : QStringLiteral(" from ") + QString::fromUtf8(dropped.destination))
                   .arg(m_settings.limits.maxFrameBytes);
    }
    QList<StompFrame> frames = m_parser.takeFrames();
    // During the farewell only the matching receipt matters; all other frames are discarded.
    if (m_goodbyeReceipt) {
        for (const StompFrame &frame : std::as_const(frames))
            if (frame.command == "RECEIPT" && frame.header("receipt-id") == *m_goodbyeReceipt)
                return finishGoodbye();
        return;
    }
    if (frames.isEmpty())
        return;
    // Heart-beats are started before the frames are passed on. A second CONNECTED does not start
    // them again, but it is still delivered.
    for (const StompFrame &frame : std::as_const(frames))
        if (frame.command == "CONNECTED" && !m_stompConnected)
            startHeartBeats(frame);
    Q_EMIT received(frames);
}

void StompLink::startHeartBeats(const StompFrame &connected) {
    m_stompConnected = true;
    m_connectTimeout->stop();
    const auto [serverSends, serverWants] = heartBeatPair(connected.header("heart-beat"));
    // A zero on either side turns this direction off. Otherwise the slower wish wins: 10000 here
    // and 20000 from the broker give a beat every 20000 ms.
    if (m_settings.heartBeatOutgoingMs > 0 && serverWants > 0) {
        m_heartBeatOut->setInterval(std::max(m_settings.heartBeatOutgoingMs, serverWants));
        m_heartBeatOut->start();
    }
    if (m_settings.heartBeatIncomingMs > 0 && serverSends > 0) {
        // Twice the agreed interval allows for late beats: 10000 here and 5000 from the broker
        // mean the link is given up after 20000 ms of silence.
        m_heartBeatIn->setInterval(2 * std::max(m_settings.heartBeatIncomingMs, serverSends));
        m_heartBeatIn->start();
    }
}

void StompLink::reportSocketError() {
    if (m_ended || m_errorReported)
        return;
    m_errorReported = true;
    const QString text = m_socket->errorString();
    qCWarning(lcStomp).noquote() << QStringLiteral("WebSocket Error: ") + text;
    Q_EMIT socketError(text);
}

// Needs the timers from open(). The flag is set before closed() is emitted, so a nested call
// returns at once and the first reason stands.
void StompLink::end(const QString &reason) {
    if (m_ended)
        return;
    m_ended = true;
    m_connectTimeout->stop();
    m_heartBeatOut->stop();
    m_heartBeatIn->stop();
    Q_EMIT closed(reason);
}

void StompLink::sayGoodbye(const QByteArray &receipt) {
    m_ended = true; // nothing more is reported
    m_goodbyeReceipt = receipt;
    // The three timers are created together, so one check tells whether open() has run.
    if (m_connectTimeout) {
        m_connectTimeout->stop();
        m_heartBeatOut->stop();
        m_heartBeatIn->stop();
    }
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return finishGoodbye();
    StompFrame bye{"DISCONNECT", {}, {}};
    bye.addHeader("receipt", receipt);
    m_socket->sendBinaryMessage(bye.serialize());
    // Bounds the wait for a receipt that may never come.
    QTimer::singleShot(m_settings.disconnectTimeoutMs, this, &StompLink::finishGoodbye);
}

void StompLink::finishGoodbye() {
    // Receipt, socket close, protocol error and time-out can each lead here, and more than one may
    // happen before the deferred deletion runs.
    if (std::exchange(m_goodbyeFinished, true))
        return;
    if (m_socket) {
        // Disconnected before closing, so that the close does not call back into this link.
        m_socket->disconnect(this);
        m_socket->setPayloadHandler({});
        m_socket->close();
    }
    // Deferred because this can run inside a call from the socket, which is a child of this
    // object.
    deleteLater();
}
