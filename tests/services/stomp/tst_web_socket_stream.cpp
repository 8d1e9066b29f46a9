// The client WebSocket against a server written here byte by byte, so it can answer as real servers
// do and as broken or hostile ones would.
#include "services/stomp/web_socket_stream.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

namespace {

/// A frame as a server sends it: unmasked unless asked.
QByteArray serverFrame(quint8 opcode, const QByteArray &payload, bool fin = true, bool masked = false) {
    QByteArray out;
    // The first byte is the FIN bit plus the opcode: a complete text frame starts with 0x81, the
    // first fragment of one with 0x01.
    out += char((fin ? 0x80 : 0) | opcode);
    const char mask = masked ? char(0x80) : char(0);
    // Lengths up to 125 fit in the second byte. A 126 there announces a 16-bit big-endian length
    // and a 127 a 64-bit one, so a 126-byte payload is written as 126, 0x00, 0x7E, and a 3 MiB
    // payload needs the eight-byte form.
    if (payload.size() < 126) {
        out += char(mask | char(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        out += char(mask | 126);
        char len[2];
        qToBigEndian<quint16>(quint16(payload.size()), len);
        out.append(len, 2);
    } else {
        out += char(mask | 127);
        char len[8];
        qToBigEndian<quint64>(quint64(payload.size()), len);
        out.append(len, 8);
    }
    if (masked)
        out += QByteArray(4, '\0'); // a zero mask leaves the payload as it is
    return out + payload;
}

/// Reads the client's frames (masked, as a client must send them).
struct ClientFrames {
    // Bytes received but not yet taken. RawServer appends to it, and a frame that has only partly
    // arrived stays here until the rest comes.
    QByteArray buffer;
    struct Frame {
        quint8 opcode;
        bool masked;
        QByteArray payload;
    };
    // Removes the complete frames from the buffer and returns them in order, so each is handed out
    // once. It stops at the first incomplete frame without consuming any of it, and a later call
    // starts again at that frame's first byte.
    QList<Frame> take() {
        QList<Frame> out;
        while (buffer.size() >= 2) {
            const auto b1 = quint8(buffer[1]);
            qsizetype at = 2;
            quint64 length = b1 & 0x7F;
            if (length == 126) {
                // The extended length may itself still be on its way, and reading it now would go
                // past the received bytes.
                if (buffer.size() < 4)
                    break;
                length = qFromBigEndian<quint16>(buffer.constData() + 2);
                at = 4;
            } else if (length == 127) {
                if (buffer.size() < 10)
                    break;
                length = qFromBigEndian<quint64>(buffer.constData() + 2);
                at = 10;
            }
            const bool masked = b1 & 0x80;
            // Header, four key bytes when masked, and payload: a masked pong with two bytes needs
            // 2 + 4 + 2 = 8.
            const qsizetype need = at + (masked ? 4 : 0) + qsizetype(length);
            if (buffer.size() < need)
                break;
            QByteArray payload = buffer.mid(at + (masked ? 4 : 0), qsizetype(length));
            // The masking key starts at "at", and payload byte i is XORed with key byte i mod 4,
            // so byte 5 uses key byte 1.
            if (masked)
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = char(payload[i] ^ buffer[at + (i & 3)]);
            // The low four bits are the opcode. The FIN bit is dropped, so a Frame does not tell a
            // fragment from a whole message.
            out.append({quint8(buffer[0] & 0x0F), masked, payload});
            buffer.remove(0, need);
        }
        return out;
    }
};

/// A server that answers the upgrade (rightly, or as told) and then sends what the test gives it.
class RawServer {
public:
    // How the handshake is answered: with the right accept key, with a 101 that carries a wrong
    // one, or with a 404.
    enum class Upgrade { Valid, WrongAccept, NotFound };

    explicit RawServer(Upgrade upgrade = Upgrade::Valid)
        : m_upgrade(upgrade) {
        // One client per server is expected, as a second connection would take over m_socket.
        // Server and client share the test's thread, so these handlers run only while the test
        // waits in the event loop.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QTcpSocket::readyRead, [this] { onRead(); });
        });
        // Port 0 lets the system pick a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/stomp").arg(m_server.serverPort()));
    }
    // Needs a client that has connected, since m_socket is null before that; the tests wait for
    // the client's connected signal first.
    void send(const QByteArray &bytes) {
        m_socket->write(bytes);
        m_socket->flush();
    }
    [[nodiscard]] bool upgraded() const { return m_upgraded; }
    QByteArray request;
    ClientFrames fromClient;
    // Owned by m_server, which deletes it along with itself.
    QTcpSocket *m_socket = nullptr;

private:
    // Before the upgrade, bytes gather in request until the blank line that ends the HTTP headers,
    // since they may come in several reads. Afterwards everything received is WebSocket frames and
    // goes to fromClient.
    void onRead() {
        const QByteArray bytes = m_socket->readAll();
        if (m_upgraded) {
            fromClient.buffer += bytes;
            return;
        }
        request += bytes;
        if (!request.contains("\r\n\r\n"))
            return;
        QByteArray key;
        // Header names are compared without case, but the key is cut from the original line
        // because base64 is case-sensitive. 18 is the length of the name with its colon, and
        // trimmed() drops the space and the CR that splitting at LF leaves.
        for (const QByteArray &line : request.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(18).trimmed();
        // The proof that RFC 6455 asks for: the key text as received, not decoded, is joined with
        // the protocol's fixed GUID, hashed and put in base64.
        QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        // Only the accept value is wrong; the status and the other headers stay right, so nothing
        // but the client's check of this value can reject the upgrade.
        if (m_upgrade == Upgrade::WrongAccept)
            accept = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
        if (m_upgrade == Upgrade::NotFound) {
            m_socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        accept + "\r\n\r\n");
        m_upgraded = true;
    }

    QTcpServer m_server;
    Upgrade m_upgrade;
    bool m_upgraded = false;
};

// A WebSocketStream with its signals recorded, which starts to connect as soon as it is built. The
// payload handler captures this, so the object has to stay where it was constructed.
struct Client {
    WebSocketStream stream;
    QByteArray received;
    qsizetype largestPiece = 0;
    // The spies take the address of stream, so stream must stay declared above them: members are
    // built in declaration order.
    QSignalSpy connected{&stream, &WebSocketStream::connected};
    QSignalSpy disconnected{&stream, &WebSocketStream::disconnected};
    QSignalSpy errors{&stream, &WebSocketStream::errorOccurred};

    explicit Client(const QUrl &url) {
        // The size argument, not bytes.size(), tells how much of the array is payload.
        stream.setPayloadHandler([this](const QByteArray &bytes, qsizetype size) {
            received += QByteArrayView(bytes).first(size);
            largestPiece = std::max(largestPiece, size);
        });
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Basic b3Z1OnNlY3JldA==");
        // Comes last, so that the handler and the spies are in place before the connection can
        // report anything.
        stream.open(request);
    }
};

} // namespace

class TestWebSocketStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The upgrade as the broker receives it, and messages both ways.
    void upgradeAndMessages() {
        // Declared before the client, so it is listening when the client connects and is destroyed
        // after it.
        RawServer server;
        Client client(server.url());
        QTRY_COMPARE(client.connected.size(), 1);
        const QByteArray request = server.request;
        QVERIFY(request.startsWith("GET /stomp HTTP/1.1\r\n"));
        // Each expected line has its CRLF on both sides, so a longer header that merely contains
        // the text does not match.
        for (const QByteArray &header :
             {QByteArray("\r\nUpgrade: websocket\r\n"), QByteArray("\r\nConnection: Upgrade\r\n"),
              QByteArray("\r\nSec-WebSocket-Version: 13\r\n"),
              QByteArray("\r\nAuthorization: Basic b3Z1OnNlY3JldA==\r\n")})
            QVERIFY2(request.contains(header), header.constData());
        QVERIFY(request.contains("\r\nHost: 127.0.0.1:"));

        // Text and binary messages alike, a message in fragments, a ping answered with its pong.
        server.send(serverFrame(0x1, "CONNECTED\n\n") + serverFrame(0x2, "ab") +
                    serverFrame(0x1, "cd", false) + serverFrame(0x9, "hb") + serverFrame(0x0, "ef", false) +
                    serverFrame(0x0, "gh"));
        // The fragments cd, ef and gh join without a gap although a ping sits between the first
        // two, and the ping's hb must not show up in the payload.
        QTRY_COMPARE(client.received, QByteArray("CONNECTED\n\nabcdefgh"));
        QVERIFY(client.stream.sendBinaryMessage("SEND\n\nx"));
        QList<ClientFrames::Frame> frames;
        // The frames may arrive over several reads and take() hands each out once, so the comma
        // expression adds the new ones on every poll.
        QTRY_VERIFY((frames += server.fromClient.take(), frames.size() >= 2));
        QCOMPARE(frames.size(), 2);
        // The pong comes first because the ping precedes gh on the wire, and the client's own
        // message is sent only after gh has arrived.
        QCOMPARE(frames[0].opcode, quint8(0xA)); // the pong, with the ping's bytes
        QCOMPARE(frames[0].payload, QByteArray("hb"));
        QCOMPARE(frames[1].opcode, quint8(0x2));
        QCOMPARE(frames[1].payload, QByteArray("SEND\n\nx"));
        QVERIFY(frames[0].masked && frames[1].masked);
        QCOMPARE(client.errors.size(), 0);
    }

    // A text message that is not UTF-8 reaches the handler as bytes: the connection stays.
    void textThatIsNotUtf8KeepsTheConnection() {
        RawServer server;
        Client client(server.url());
        QTRY_COMPARE(client.connected.size(), 1);
        server.send(serverFrame(0x1, "\xff\xfe\xc0") + serverFrame(0x1, "next"));
        // The last hex escape ends at n, which is not a hex digit. A following word that began
        // with a letter from a to f would be read as part of it.
        QTRY_COMPARE(client.received, QByteArray("\xff\xfe\xc0next"));
        QCOMPARE(client.stream.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(client.disconnected.size(), 0);
    }

    // A large message is handed on in pieces as it arrives, never collected whole.
    void aLargeMessageStreamsThrough() {
        RawServer server;
        Client client(server.url());
        QTRY_COMPARE(client.connected.size(), 1);
        const QByteArray big(3 * 1024 * 1024, 'x');
        server.send(serverFrame(0x1, big) + serverFrame(0x1, "after"));
        // The extra 5 bytes are "after", which shows that the stream finds the next frame once the
        // large one has passed.
        QTRY_COMPARE_WITH_TIMEOUT(client.received.size(), big.size() + 5, 10000);
        QVERIFY(client.received.endsWith("xafter"));
        QVERIFY2(client.largestPiece <= WebSocketStream::kReadChunkBytes,
                 qPrintable(QString::number(client.largestPiece)));
    }

    // The peer's close frame ends the connection with its code and reason, answered in kind.
    void closeFromThePeer() {
        RawServer server;
        Client client(server.url());
        QTRY_COMPARE(client.connected.size(), 1);
        // A close payload is a two-byte big-endian code, 1000 being a normal close, followed by
        // the reason text.
        QByteArray close(2, '\0');
        qToBigEndian<quint16>(1000, close.data());
        server.send(serverFrame(0x8, close + "STOMP died"));
        QTRY_COMPARE(client.disconnected.size(), 1);
        QCOMPARE(client.stream.closeCode(), quint16(1000));
        QCOMPARE(client.stream.closeReason(), QStringLiteral("STOMP died"));
        // An orderly close by the peer is reported through disconnected alone.
        QCOMPARE(client.errors.size(), 0);
        const auto frames = server.fromClient.take();
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last().opcode, quint8(0x8));
    }

    // What a broken or hostile server does ends the connection with an error, and only once.
    void protocolFaults_data() {
        QTest::addColumn<int>("upgrade");
        QTest::addColumn<QByteArray>("afterUpgrade");
        // A part of the expected errorString(), not the whole text.
        QTest::addColumn<QString>("error");
        QTest::newRow("refused upgrade")
            << int(RawServer::Upgrade::NotFound) << QByteArray() << "HTTP/1.1 404";
        QTest::newRow("wrong accept key")
            << int(RawServer::Upgrade::WrongAccept) << QByteArray() << "not valid";
        QTest::newRow("masked server frame")
            << int(RawServer::Upgrade::Valid) << serverFrame(0x1, "x", true, true) << "masked";
        // Spelled out in bytes: 0xC1 is FIN 0x80, reserved bit 0x40 and opcode 1, then come length
        // 1 and the payload x.
        QTest::newRow("reserved bits")
            << int(RawServer::Upgrade::Valid) << QByteArray("\xC1\x01x", 3) << "reserved";
        QTest::newRow("unknown opcode")
            << int(RawServer::Upgrade::Valid) << serverFrame(0x3, "x") << "opcode";
        QTest::newRow("stray continuation")
            << int(RawServer::Upgrade::Valid) << serverFrame(0x0, "x") << "continuation";
        QTest::newRow("fragmented ping")
            << int(RawServer::Upgrade::Valid) << serverFrame(0x9, "x", false) << "control";
        // Control frames carry at most 125 bytes, so 126 is the first length over the limit.
        QTest::newRow("long ping") << int(RawServer::Upgrade::Valid) << serverFrame(0x9, QByteArray(126, 'p'))
                                   << "control";
    }
    void protocolFaults() {
        QFETCH(int, upgrade);
        QFETCH(QByteArray, afterUpgrade);
        QFETCH(QString, error);
        RawServer server{RawServer::Upgrade(upgrade)};
        Client client(server.url());
        // With no bytes to send, the handshake itself is what must fail, and waiting for connected
        // would time out.
        if (!afterUpgrade.isEmpty()) {
            QTRY_COMPARE(client.connected.size(), 1);
            server.send(afterUpgrade);
        }
        QTRY_COMPARE(client.disconnected.size(), 1);
        QCOMPARE(client.errors.size(), 1);
        QVERIFY2(client.stream.errorString().contains(error), qPrintable(client.stream.errorString()));
        // The payload of a faulty frame must not reach the handler.
        QVERIFY(client.received.isEmpty());
        // Gives the event loop time to deliver a second disconnected, which the count would then
        // show.
        QTest::qWait(50);
        QCOMPARE(client.disconnected.size(), 1);
    }

    void refusedConnection() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The system has just handed out this port as free, and after close() the probe no longer
        // listens on it, so a connection there is refused.
        const quint16 port = probe.serverPort();
        probe.close();
        Client client(QUrl(QStringLiteral("ws://127.0.0.1:%1/stomp").arg(port)));
        // disconnected is expected even when no connection was ever made, together with exactly
        // one error.
        QTRY_COMPARE(client.disconnected.size(), 1);
        QCOMPARE(client.errors.size(), 1);
        QCOMPARE(client.stream.error(), QAbstractSocket::ConnectionRefusedError);
    }
};

QTEST_GUILESS_MAIN(TestWebSocketStream)
#include "tst_web_socket_stream.moc"
