#pragma once

#include "core/export.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

/// @brief A WebSocket client connection (RFC 6455) that hands on the payload bytes of its data frames
/// as they arrive, text and binary alike.
///
/// A STOMP broker sends one frame per WebSocket message, and the STOMP parser above both bounds and
/// checks what it keeps. So this socket collects no messages (a huge message never sits in memory
/// whole) and does not reject a text message that is not valid UTF-8: one bad message from one
/// publisher must not close the connection of every subscriber. Everything else of the protocol is
/// checked: the upgrade answer and its accept key, unmasked server frames, no reserved bits, known
/// opcodes, control frames of at most 125 bytes; a violation closes the connection with 1002.
class APP_EXPORT WebSocketStream : public QObject {
    Q_OBJECT
public:
    /// A piece of payload: the first @p size bytes of @p bytes. A handler may keep a copy of
    /// @p bytes (it shares the memory, no bytes are copied); the stream never changes them.
    using PayloadHandler = std::function<void(const QByteArray &bytes, qsizetype size)>;

    explicit WebSocketStream(QObject *parent = nullptr);
    ~WebSocketStream() override;

    /// Connects to the ws:// or wss:// address of @p request, sending its raw headers with the upgrade.
    void open(const QNetworkRequest &request);
    /// Receives the payload bytes of data frames, in order, in pieces of any size.
    void setPayloadHandler(PayloadHandler handler) { m_payload = std::move(handler); }

    /// Sends @p bytes as one binary message; false when not connected.
    bool sendBinaryMessage(const QByteArray &bytes);
    /// Starts the closing handshake; the connection ends at the peer's answer or after a short wait.
    void close(quint16 code = 1000, const QString &reason = {});
    /// Ends the connection at once, without the closing handshake.
    void abort();

    [[nodiscard]] QAbstractSocket::SocketState state() const { return m_state; }
    [[nodiscard]] QAbstractSocket::SocketError error() const { return m_error; }
    [[nodiscard]] QString errorString() const { return m_errorString; }
    /// The reason the peer gave in its close frame (empty when it gave none).
    [[nodiscard]] QString closeReason() const { return m_closeReason; }
    [[nodiscard]] quint16 closeCode() const { return m_closeCode; }

    /// The longest upgrade answer accepted, and the read size of each piece taken from the network.
    static constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;
    static constexpr qint64 kReadChunkBytes = 64 * 1024;

Q_SIGNALS:
    /// The upgrade succeeded: messages may be sent.
    void connected();
    /// The connection ended (after connected(), or after a failed attempt).
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    enum class Stage { Handshake, FrameHeader, Payload, Closed };

    void onTcpConnected();
    void onReadyRead();
    void onTcpDisconnected();
    void onTcpError(QAbstractSocket::SocketError error);
    bool readHandshake();
    bool readFrames();
    bool handleControlFrame();
    void fail(QAbstractSocket::SocketError error, const QString &text, quint16 closeCode = 0);
    void sendFrame(quint8 opcode, QByteArrayView payload);
    void finish();

    std::unique_ptr<QAbstractSocket> m_tcp;
    QNetworkRequest m_request;
    QByteArray m_key;
    PayloadHandler m_payload;
    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
    QString m_errorString;
    QString m_refusedCertificate; // the host and reasons of a certificate the handshake refused
    QString m_closeReason;
    quint16 m_closeCode = 0;
    bool m_closeSent = false;
    bool m_finished = false;
    QTimer m_closeTimer;

    Stage m_stage = Stage::Handshake;
    QByteArray m_buffer; // handshake bytes, or the header or control payload being read
    quint8 m_opcode = 0; // of the frame being read
    bool m_fin = false;
    quint64 m_remaining = 0;  // payload bytes of the frame still to come
    bool m_inMessage = false; // a fragmented data message is under way
};
