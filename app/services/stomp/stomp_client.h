#pragma once

#include "core/export.h"
#include "stomp_frame.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

/// @brief Settings of a STOMP connection over WebSocket.
struct APP_EXPORT StompSettings {
    QUrl url;
    QString login;
    QString passcode;
    QString virtualHost; ///< the broker's virtual host ("host" of CONNECT); empty: the broker's default
    int heartBeatOutgoingMs = 5000;
    int heartBeatIncomingMs = 5000;
    int reconnectDelayMs = 5000;
    int connectDelayMs = 200;     ///< the wait before each connection attempt
    int connectTimeoutMs = 15000; ///< socket open to CONNECTED; then the attempt is given up
    int disconnectTimeoutMs = 1000;
    StompParser::Limits limits;
};

/// @brief A STOMP 1.2 client over one WebSocket at a time, that keeps reconnecting while active.
///
/// activate() connects after the connect delay; CONNECTED runs the onConnect callback, which
/// subscribes. A socket that closes while active (broker gone, heart-beat loss, a protocol error, an
/// ERROR frame, a connection time-out) brings a new attempt after the reconnect delay. deactivate()
/// stops reconnecting, sends DISCONNECT with a receipt when connected and closes the socket on the
/// receipt, on the broker's close or after a short time-out, whichever comes first.
///
/// The socket, the frame parser and the heart-beats of each connection run on a broker thread of the
/// client's own (a StompLink): a busy thread here costs no connection. Frames are handed over whole
/// and in order, and every handler, signal and callback runs on the thread the client lives on.
class APP_EXPORT StompClient : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Connecting, Connected, Waiting };
    Q_ENUM(State)

    using MessageHandler = std::function<void(const StompFrame &)>;

    explicit StompClient(QObject *parent = nullptr);
    ~StompClient() override;

    void setSettings(const StompSettings &settings) { m_settings = settings; }
    [[nodiscard]] const StompSettings &settings() const { return m_settings; }
    /// Runs on every CONNECTED frame (every connection, reconnects included).
    void setOnConnect(std::function<void()> onConnect) { m_onConnect = std::move(onConnect); }

    /// Starts connecting (after ending any connection). Asked for from inside a message handler (or
    /// another reaction to a received frame), activate and deactivate run once the handler has
    /// returned: the connection that is calling it stays alive until then, and the rest of what it
    /// received is dropped.
    void activate();
    void deactivate();
    [[nodiscard]] bool isActive() const { return m_deferredStart.value_or(m_active); }
    [[nodiscard]] State state() const { return m_state; }

    /// Subscribes @p destination with ack auto under the id "sub-<n>", n counting from 0 on each
    /// connection; answers the id (empty when not connected).
    QString subscribe(const QString &destination, MessageHandler handler);
    /// Ends the subscription @p id on this connection (UNSUBSCRIBE); its handler goes at once, so a
    /// message still on its way for it is dropped. Answers whether the frame went out.
    bool unsubscribe(const QString &id);
    /// Sends @p body to @p destination (when connected).
    bool send(const QString &destination, const QByteArray &body,
              const QByteArray &contentType = "application/json");

Q_SIGNALS:
    void stateChanged(StompClient::State state);
    void connected();
    /// A SUBSCRIBE frame went out.
    void subscribed(const QString &id, const QString &destination);
    /// A DISCONNECT frame went out.
    void disconnectSent(const QString &receipt);
    /// The WebSocket reported an error (refused, reset, TLS …).
    void webSocketError(const QString &text);
    /// The broker sent an ERROR frame.
    void stompError(const QString &message);
    /// The connection ended while active; a reconnect follows after the delay.
    void connectionLost(const QString &reason);

private:
    struct Connection;

    void setState(State state);
    void scheduleAttempt(int delayMs);
    void beginAttempt();
    void attempt();
    void onFrames(quint64 serial, const QList<StompFrame> &frames);
    void onFrame(Connection *c, const StompFrame &frame);
    void onSocketClosed(const QString &reason);
    void dropConnection();
    /// Keeps the last activate or deactivate asked for while frames are handed out, for later.
    void defer(bool start);
    void sendRaw(Connection *c, const QByteArray &bytes);

    StompSettings m_settings;
    std::function<void()> m_onConnect;
    bool m_active = false;
    State m_state = State::Inactive;
    bool m_dispatching = false;          // received frames are being handed to their handlers
    std::optional<bool> m_deferredStart; // activate (true) or deactivate asked for meanwhile
    QTimer m_attemptTimer;               // the delay before an attempt (0, or the reconnect delay)
    QTimer m_connectDelayTimer;          // the short wait right before connecting
    std::unique_ptr<Connection> m_connection;
    quint64 m_serials = 0;
    quint64 m_disconnectReceipts = 0;
    QThread m_thread;          // the broker thread: sockets, frame parsers and heart-beats
    QObject *m_home = nullptr; // lives on the broker thread; every link is its child
};
