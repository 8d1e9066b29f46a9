/*
 * Turns a TCP or TLS socket into the client end of a WebSocket: it writes the HTTP upgrade, checks
 * the answer, then cuts the byte stream into frames. open() leads by socket signals to
 * onTcpConnected(), which sends the upgrade; onReadyRead() then fills m_buffer and passes it to
 * readHandshake() or readFrames(), as m_stage says. m_stage steers the parser, while m_state is
 * what callers see and what sending depends on. Endings meet in finish(), which emits
 * disconnected() once; m_finished is never cleared, so an object carries one connection.
 */
#include "web_socket_stream.h"

#include "core/network_proxy.h"
#include "services/http/http_client.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// Fixed by RFC 6455: readHandshake() appends it to the base64 key that was sent, and the server
// must return the base64 SHA-1 of the two together.
constexpr QByteArrayView kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Bit 0x8 marks a control frame. The range checks in readFrames() rely on Binary being the highest
// data opcode and Pong the highest control opcode.
enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

constexpr quint16 kProtocolError = 1002;
// Bounds two waits: for the peer's answer after close(), and for the TCP connection to go down
// after the peer's close frame was answered.
constexpr int kCloseWaitMs = 1000;

// Connection is a list header, so "keep-alive, Upgrade" must match. Whole elements are compared,
// without case or surrounding blanks: "Upgrade" matches, "upgraded" does not.
bool headerHasToken(const QByteArray &value, QByteArrayView token) {
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

WebSocketStream::WebSocketStream(QObject *parent)
    : QObject(parent) {
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        // The peer did not finish the closing handshake in time.
        if (m_tcp)
            m_tcp->abort();
        // The abort may already have led to finish() through the socket's disconnected(). This
        // call covers a socket that emits nothing, and does nothing the second time.
        finish();
    });
}

WebSocketStream::~WebSocketStream() {
    if (m_tcp) {
        // Cut off first, since abort() can emit disconnected() at once and would run slots of an
        // object being destroyed. Deleting a stream therefore emits no disconnected() of its own.
        m_tcp->disconnect(this);
        m_tcp->abort();
    }
}

void WebSocketStream::open(const QNetworkRequest &request) {
    m_request = request;
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("wss");
    m_state = QAbstractSocket::ConnectingState;
    if ((!secure && scheme != QLatin1String("ws")) || url.host().isEmpty()) {
        // Reported from the event loop, like every other failure to connect.
        QTimer::singleShot(0, this, [this] {
            fail(QAbstractSocket::UnsupportedSocketOperationError,
                 QStringLiteral("not a ws:// or wss:// address"));
        });
        return;
    }
    QAbstractSocket *tcp = secure ? new QSslSocket : new QTcpSocket;
    m_tcp.reset(tcp);
    // Through the configured or the system's proxy, as every connection (an HTTP proxy tunnels it).
    tcp->setProxy(proxyFor(url));
    // The socket takes at most this much from the network at a time: what one message may cost in
    // memory here is bounded, whatever its size.
    tcp->setReadBufferSize(kReadChunkBytes);
    connect(tcp, &QAbstractSocket::readyRead, this, &WebSocketStream::onReadyRead);
    connect(tcp, &QAbstractSocket::disconnected, this, &WebSocketStream::onTcpDisconnected);
    connect(tcp, &QAbstractSocket::errorOccurred, this, &WebSocketStream::onTcpError);
    // url.port() returns the default only when the address names no port: wss alone gives 443, ws
    // alone 80, and wss with :8443 gives 8443.
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure) {
        auto *ssl = static_cast<QSslSocket *>(tcp);
        // The upgrade waits for encrypted(), not connected(), so it is written only after the TLS
        // handshake has succeeded.
        connect(ssl, &QSslSocket::encrypted, this, &WebSocketStream::onTcpConnected);
        // A refused certificate is told with its host and reasons, not as a bare handshake failure.
        connect(ssl, &QSslSocket::sslErrors, this, [this, host = url.host()](const QList<QSslError> &errors) {
            // Only the text is kept. The errors are not ignored, so the handshake still fails, and
            // onTcpError() then reports this text instead of the socket's own.
            m_refusedCertificate = describeRefusedCertificate(host, errors);
        });
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(tcp, &QAbstractSocket::connected, this, &WebSocketStream::onTcpConnected);
        tcp->connectToHost(url.host(), port);
    }
}

void WebSocketStream::onTcpConnected() {
    const QUrl url = m_request.url();
    QByteArray key(16, Qt::Uninitialized);
    // Four 32-bit values fill the 16 random bytes the protocol asks for, 24 characters in base64.
    // m_key keeps them because readHandshake() needs the same text to check the answer.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 4);
    m_key = key.toBase64();

    // The request line takes path and query only, still percent-encoded: an address ending in
    // /a?b=c gives "/a?b=c", and one without a path gives "/".
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    // QUrl gives an IPv6 host without its brackets. They are put back here, or the colons of the
    // address would run into the one before the port.
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());

    QByteArray upgrade = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
                         "\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray &name : m_request.rawHeaderList()) {
        const QByteArray value = m_request.rawHeader(name);
        // Our own code sets these; a line break could still never split a header.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
            continue;
        upgrade += name + ": " + value + "\r\n";
    }
    upgrade += "\r\n";
    m_stage = Stage::Handshake;
    m_buffer.clear();
    m_tcp->write(upgrade);
}

void WebSocketStream::onReadyRead() {
    // One pass reads at most kReadChunkBytes and readyRead() need not come again for bytes already
    // waiting, so the loop drains them. m_finished is tested on each pass because a handler may
    // have ended the connection.
    while (m_tcp && !m_finished && m_tcp->bytesAvailable() > 0) {
        m_buffer += m_tcp->read(kReadChunkBytes);
        const bool goOn = m_stage == Stage::Handshake ? readHandshake() : readFrames();
        if (!goOn)
            return;
    }
}

// Returns true while the answer is incomplete, so the next read adds to m_buffer and the search
// starts again. False means that the connection has failed or was ended by a handler.
bool WebSocketStream::readHandshake() {
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // Without this bound, a server that never sends the blank line would make m_buffer grow
        // without end.
        if (m_buffer.size() > kMaxHandshakeBytes) {
            fail(QAbstractSocket::ProxyProtocolError, QStringLiteral("the upgrade answer is too long"));
            return false;
        }
        return true;
    }
    // Splitting at the line feed leaves a carriage return on each line, which the trimmed() calls
    // below remove. "HTTP/1.1 101 Switching Protocols" then gives "101" as its second word.
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "101") {
        fail(QAbstractSocket::ConnectionRefusedError,
             QStringLiteral("the server refused the WebSocket upgrade: %1")
                 .arg(QString::fromLatin1(lines.value(0).trimmed().left(200))));
        return false;
    }
    QByteArray upgrade, connection, accept, extensions;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value;
        else if (name == "connection")
            connection = value;
        else if (name == "sec-websocket-accept")
            accept = value;
        else if (name == "sec-websocket-extensions")
            extensions = value;
    }
    const QByteArray expected =
        QCryptographicHash::hash(QByteArray(m_key + kAcceptGuid.toByteArray()), QCryptographicHash::Sha1)
            .toBase64();
    // No extension was offered, so an answer that names one is refused. readFrames() relies on
    // this when it treats reserved bits as an error.
    if (upgrade.compare("websocket", Qt::CaseInsensitive) != 0 || !headerHasToken(connection, "upgrade") ||
        accept != expected || !extensions.isEmpty()) {
        fail(QAbstractSocket::ConnectionRefusedError,
             QStringLiteral("the server's WebSocket upgrade is not valid"));
        return false;
    }
    // Drops the headers and the four bytes of the blank line. What remains is the start of the
    // first frames, if they came in the same read.
    m_buffer.remove(0, end + 4);
    m_stage = Stage::FrameHeader;
    // Set before the signal, so that a slot of connected() can send at once; sendBinaryMessage()
    // refuses in other states.
    m_state = QAbstractSocket::ConnectedState;
    Q_EMIT connected();
    if (m_finished || m_stage == Stage::Closed)
        return false; // a handler ended the connection
    // Frames that came with the answer are parsed now, since no further readyRead() may announce
    // them.
    return readFrames();
}

// Resumable parser: true means that more bytes are needed, false that reading is over. Position is
// kept in m_stage, m_opcode and m_remaining, so a frame may be split anywhere between reads.
// Headers and control payloads wait in m_buffer until whole; data payload is passed on as it
// comes.
bool WebSocketStream::readFrames() {
    while (true) {
        if (m_stage == Stage::FrameHeader) {
            if (m_buffer.size() < 2)
                return true;
            const auto b0 = quint8(m_buffer[0]), b1 = quint8(m_buffer[1]);
            if (b1 & 0x80) {
                fail(QAbstractSocket::UnknownSocketError, QStringLiteral("a masked frame from the server"),
                     kProtocolError);
                return false;
            }
            qsizetype headerBytes = 2;
            // Seven bits hold lengths up to 125; 126 and 127 say that the length follows in 2 or 8
            // bytes. A second byte of 0x7E followed by 01 00 means 256 payload bytes after a
            // 4-byte header.
            quint64 length = b1 & 0x7F;
            if (length == 126)
                headerBytes += 2;
            else if (length == 127)
                headerBytes += 8;
            if (m_buffer.size() < headerBytes)
                return true;
            const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
            if (length == 126)
                length = qFromBigEndian<quint16>(bytes + 2);
            else if (length == 127)
                length = qFromBigEndian<quint64>(bytes + 2);
            const quint8 opcode = b0 & 0x0F;
            const bool fin = b0 & 0x80;
            const bool control = opcode & 0x8;
            // The first rule broken gives the text. Control frames may not be fragmented or exceed
            // 125 bytes, which also bounds what is buffered for them; data opcodes 3 to 7 and
            // control opcodes above 0xA are refused.
            QString problem;
            if (b0 & 0x70)
                problem = QStringLiteral("reserved bits set in a frame");
            else if (length >> 63)
                problem = QStringLiteral("a frame length over 2^63");
            else if (control && (opcode > Pong || !fin || length > 125))
                problem = QStringLiteral("a malformed control frame");
            else if (!control && opcode > Binary)
                problem = QStringLiteral("an unknown opcode %1").arg(opcode);
            else if (opcode == Continuation && !m_inMessage)
                problem = QStringLiteral("a continuation frame outside a message");
            else if ((opcode == Text || opcode == Binary) && m_inMessage)
                problem = QStringLiteral("a new message inside a fragmented one");
            if (!problem.isEmpty()) {
                fail(QAbstractSocket::UnknownSocketError, problem, kProtocolError);
                return false;
            }
            m_buffer.remove(0, headerBytes);
            m_opcode = opcode;
            m_fin = fin;
            m_remaining = length;
            // Control frames may arrive between fragments and leave this alone. Text without the
            // final bit sets it, a Ping changes nothing, and a Continuation with the final bit
            // clears it.
            if (!control)
                m_inMessage = !fin;
            m_stage = Stage::Payload;
        }
        // Reached with Stage::Closed when bytes still arrive after the end; they are not parsed.
        if (m_stage != Stage::Payload)
            return false;
        if (m_opcode & 0x8) {
            if (quint64(m_buffer.size()) < m_remaining)
                return true;
            if (!handleControlFrame())
                return false;
            continue;
        }
        // Takes no more than this frame's share, as the rest belongs to the next one. For a
        // payload of 100,000 bytes, a first read of 65,536 holds 10 header bytes and 65,526 of
        // payload, leaving m_remaining at 34,474. An empty frame skips the handler and goes on to
        // the next header.
        const qsizetype take = qsizetype(std::min<quint64>(quint64(m_buffer.size()), m_remaining));
        if (take > 0) {
            m_remaining -= quint64(take);
            if (m_payload)
                m_payload(m_buffer, take);
            if (m_finished || m_stage == Stage::Closed)
                return false; // the handler ended the connection
            // A handler that kept the bytes keeps them: what is left moves into a buffer of its own.
            if (take == m_buffer.size())
                m_buffer = QByteArray();
            else
                m_buffer.remove(0, take);
        }
        if (m_remaining > 0)
            return true;
        m_stage = Stage::FrameHeader;
    }
}

// Takes the whole frame off m_buffer and sets the parser to the next header before acting on it.
// Returns true when reading may go on.
bool WebSocketStream::handleControlFrame() {
    const QByteArray payload = m_buffer.left(qsizetype(m_remaining));
    m_buffer.remove(0, qsizetype(m_remaining));
    m_remaining = 0;
    m_stage = Stage::FrameHeader;
    switch (m_opcode) {
    case Ping:
        sendFrame(Pong, payload);
        return true;
    // This class sends no Ping, so a Pong answers nothing here and is dropped.
    case Pong:
        return true;
    default:
        break;
    }
    // Close: the peer's code and reason, answered with the same code unless we closed first.
    if (payload.size() == 1) {
        fail(QAbstractSocket::UnknownSocketError, QStringLiteral("a close frame of one byte"),
             kProtocolError);
        return false;
    }
    // 1005 means that no code was given and may not be sent on the wire, so an empty close frame
    // is answered with 1000. The bytes 03 E8 followed by "bye" give code 1000 and reason "bye".
    m_closeCode = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
    m_closeReason = QString::fromUtf8(payload.mid(2));
    if (!m_closeSent) {
        QByteArray answer(2, Qt::Uninitialized);
        qToBigEndian<quint16>(payload.size() >= 2 ? m_closeCode : quint16(1000), answer.data());
        sendFrame(Close, answer);
        m_closeSent = true;
    }
    m_stage = Stage::Closed;
    m_state = QAbstractSocket::ClosingState;
    // May run finish() before it returns. The timer is then not started; otherwise it bounds the
    // wait for the connection to go down.
    m_tcp->disconnectFromHost();
    if (!m_finished)
        m_closeTimer.start(kCloseWaitMs);
    return false;
}

// Writes one unfragmented frame, with the final bit set. Nothing is sent, and nothing reported,
// when the TCP socket is not connected.
void WebSocketStream::sendFrame(quint8 opcode, QByteArrayView payload) {
    if (!m_tcp || m_tcp->state() != QAbstractSocket::ConnectedState)
        return;
    const qsizetype length = payload.size();
    QByteArray frame;
    // The longest header is 14 bytes: 2 fixed, 8 of length and 4 of mask.
    frame.reserve(length + 14);
    frame += char(0x80 | opcode);
    // The shortest form that fits is used: 125 goes in the second byte, 126 takes two more bytes,
    // 65,536 takes eight. 0x80 in that byte announces the mask.
    if (length < 126) {
        frame += char(0x80 | length);
    } else if (length <= 0xFFFF) {
        frame += char(0x80 | 126);
        char bytes[2];
        qToBigEndian<quint16>(quint16(length), bytes);
        frame.append(bytes, 2);
    } else {
        frame += char(0x80 | 127);
        char bytes[8];
        qToBigEndian<quint64>(quint64(length), bytes);
        frame.append(bytes, 8);
    }
    // Client frames are masked with a fresh key each (RFC 6455, 5.3).
    const quint32 key = QRandomGenerator::system()->generate();
    char mask[4];
    qToBigEndian<quint32>(key, mask);
    frame.append(mask, 4);
    const qsizetype start = frame.size();
    frame.append(payload.data(), length);
    char *out = frame.data() + start;
    // Masked in the frame's own copy, so the caller's bytes stay as they are. The four mask bytes
    // repeat: byte 5 uses mask[1].
    for (qsizetype i = 0; i < length; ++i)
        out[i] = char(out[i] ^ mask[i & 3]);
    m_tcp->write(frame);
}

// True means that the bytes were passed to sendFrame(), not that the peer has them. Once close()
// has begun, the answer is false.
bool WebSocketStream::sendBinaryMessage(const QByteArray &bytes) {
    if (m_state != QAbstractSocket::ConnectedState)
        return false;
    sendFrame(Binary, bytes);
    return true;
}

void WebSocketStream::close(quint16 code, const QString &reason) {
    // Before the upgrade there is nobody to shake hands with, and while closing a second call ends
    // the wait: both abort.
    if (m_state != QAbstractSocket::ConnectedState) {
        abort();
        return;
    }
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(code, payload.data());
    // A control frame holds 125 bytes and the code takes 2, which leaves 123 UTF-8 bytes for the
    // reason.
    payload += reason.toUtf8().left(123);
    sendFrame(Close, payload);
    // Keeps handleControlFrame() from answering the peer's close frame with a second one. m_stage
    // is unchanged, so payload that arrives before that answer still reaches the handler.
    m_closeSent = true;
    m_state = QAbstractSocket::ClosingState;
    m_closeTimer.start(kCloseWaitMs);
}

void WebSocketStream::abort() {
    if (m_finished)
        return; // also when a handler of our own disconnected() asks again
    if (m_tcp)
        m_tcp->abort();
    // Needed when there is no socket or it emitted nothing; disconnected() has been emitted by the
    // time abort() returns.
    finish();
}

void WebSocketStream::fail(QAbstractSocket::SocketError error, const QString &text, quint16 closeCode) {
    if (m_finished)
        return;
    // Stored before the signal, so that a slot of errorOccurred() can read error() and
    // errorString(). disconnected() follows through abort().
    m_error = error;
    m_errorString = text;
    if (closeCode && m_state == QAbstractSocket::ConnectedState) {
        QByteArray payload(2, Qt::Uninitialized);
        qToBigEndian<quint16>(closeCode, payload.data());
        sendFrame(Close, payload);
        // abort() discards unsent bytes, so the close frame is pushed out first.
        m_tcp->flush();
    }
    m_stage = Stage::Closed;
    Q_EMIT errorOccurred(error);
    abort();
}

void WebSocketStream::onTcpDisconnected() {
    finish();
}

void WebSocketStream::onTcpError(QAbstractSocket::SocketError error) {
    if (m_finished)
        return;
    // The peer closing the socket after a closing handshake is the normal end.
    const bool closing = m_closeSent || m_stage == Stage::Closed;
    if (!(closing && error == QAbstractSocket::RemoteHostClosedError)) {
        m_error = error;
        m_errorString = m_refusedCertificate.isEmpty() ? m_tcp->errorString() : m_refusedCertificate;
        Q_EMIT errorOccurred(error);
    }
    // A failed attempt to connect leaves the socket unconnected without a disconnected() from it,
    // so the end is reported here. m_finished is tested again because a slot of errorOccurred()
    // may have called abort().
    if (!m_finished && m_tcp && m_tcp->state() == QAbstractSocket::UnconnectedState)
        finish();
}

void WebSocketStream::finish() {
    if (m_finished)
        return;
    // Set before the signal, so that a slot calling abort() or close() does not emit
    // disconnected() again, and state() already reads as unconnected.
    m_finished = true;
    m_stage = Stage::Closed;
    m_state = QAbstractSocket::UnconnectedState;
    m_closeTimer.stop();
    Q_EMIT disconnected();
}
