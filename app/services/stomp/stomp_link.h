#pragma once

#include "core/export.h"
#include "stomp_client.h"
#include "stomp_frame.h"

#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <optional>

class WebSocketStream;

/// @brief One broker connection's socket, frame parser and heart-beats, on the broker thread.
///
/// The client creates a link per connection, moves it to its broker thread and talks to it by
/// queued calls only. The link answers the socket, says CONNECT, keeps both heart-beats and the
/// connection time-out, and hands whole frames over in the order they came; so a busy interface
/// thread neither misses the broker's heart-beats nor lets its own lapse, and nothing received is
/// dropped meanwhile. Once it has reported closed() it reports nothing more.
class APP_EXPORT StompLink final : public QObject {
    Q_OBJECT
public:
    explicit StompLink(const StompSettings &settings);
    ~StompLink() override;

    /// Opens the WebSocket (on the link's thread), parented to @p home so that it goes with it.
    void open(const QNetworkRequest &request, QObject *home);
    /// Sends @p bytes when the socket is open.
    void send(const QByteArray &bytes);
    /// Ends the connection politely: DISCONNECT with @p receipt, then closes on the receipt, on the
    /// broker's close or after the disconnect time-out, and deletes itself. Reports nothing more.
    void sayGoodbye(const QByteArray &receipt);
    /// The links of the process not yet deleted (a leak shows here).
    [[nodiscard]] static int liveCount() { return s_live.load(); }

Q_SIGNALS:
    /// The frames of one read, in order.
    void received(const QList<StompFrame> &frames);
    /// The WebSocket reported an error (once per connection).
    void socketError(const QString &text);
    /// The connection ended: the socket closed, a protocol error, no heart-beat, no CONNECTED in time.
    void closed(const QString &reason);

private:
    void onSocketConnected();
    void onBytes(const QByteArray &bytes, qsizetype size);
    void startHeartBeats(const StompFrame &connected);
    void reportSocketError();
    void end(const QString &reason);
    void finishGoodbye();

    StompSettings m_settings;
    WebSocketStream *m_socket = nullptr; // a child
    StompParser m_parser;
    QTimer *m_connectTimeout = nullptr;
    QTimer *m_heartBeatOut = nullptr;
    QTimer *m_heartBeatIn = nullptr; // re-armed by every received byte
    bool m_stompConnected = false;
    bool m_errorReported = false;
    bool m_ended = false;
    std::optional<QByteArray> m_goodbyeReceipt;
    bool m_goodbyeFinished = false;
    static inline std::atomic<int> s_live{0};
};
