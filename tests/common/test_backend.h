#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

/// A real HTTP server on 127.0.0.1 for client tests: every request is recorded and answered by the
/// handler registered for its path (404 otherwise).
class TestBackend {
public:
    struct Seen {
        QByteArray method;
        QString path;
        QString query;
        QByteArray authorization;
        bool hasAuthorization = false;
        QByteArray contentType;
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body; // empty: no body
        QByteArray mimeType = "application/json";
    };
    using Handler = std::function<Reply(const QHttpServerRequest &)>;

    TestBackend() {
        m_server.setMissingHandler(
            [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                Seen seen;
                seen.method = methodName(request.method());
                seen.path = request.url().path();
                seen.query = request.url().query(QUrl::FullyDecoded);
                for (const auto &[name, value] : request.headers()) {
                    if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
                        seen.authorization = value;
                        seen.hasAuthorization = true;
                    }
                    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                        seen.contentType = value;
                }
                seen.body = request.body();
                requests << seen;
                const auto it = m_handlers.constFind(seen.path);
                const Reply reply = it != m_handlers.constEnd() ? (*it)(request) : Reply{404, {}, {}};
                if (m_held.contains(seen.path)) {
                    // The answer is made now (from the state of this moment) and sent on release.
                    m_waiting[seen.path].append(
                        {std::make_shared<QHttpServerResponder>(std::move(responder)), reply});
                    return;
                }
                send(responder, reply);
            });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    void on(const QString &path, Handler handler) { m_handlers.insert(path, std::move(handler)); }

    /// Requests for @p path wait for release() from now on (a slow backend, answers in any order).
    void hold(const QString &path) { m_held.insert(path); }
    /// Answers the request for @p path that waits at position @p index (0: the oldest).
    void release(const QString &path, int index = 0) {
        auto &waiting = m_waiting[path];
        if (index < 0 || index >= waiting.size())
            return;
        const Waiting w = waiting.takeAt(index);
        send(*w.responder, w.reply);
    }
    /// Answers everything that waits and stops holding.
    void releaseAll() {
        m_held.clear();
        for (auto &waiting : m_waiting)
            for (const Waiting &w : std::exchange(waiting, {}))
                send(*w.responder, w.reply);
    }
    /// Stops holding @p path and drops its waiting requests unanswered: their clients gave up on them
    /// (a time-out closed the connection, which an answer would write to).
    void forget(const QString &path) {
        m_held.remove(path);
        m_waiting.remove(path);
    }
    [[nodiscard]] int waiting(const QString &path) const { return int(m_waiting.value(path).size()); }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QList<Seen> seen(const QString &path) const {
        QList<Seen> out;
        for (const auto &s : requests)
            if (s.path == path)
                out << s;
        return out;
    }

    static Reply json(const QByteArray &text, int status = 200) { return {status, text, "application/json"}; }

    QList<Seen> requests;

private:
    static QByteArray methodName(QHttpServerRequest::Method m) {
        switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        default:
            return "OTHER";
        }
    }

    static void send(QHttpServerResponder &responder, const Reply &reply) {
        const auto status = QHttpServerResponder::StatusCode(reply.status);
        if (reply.body.isEmpty())
            responder.write(status);
        else
            responder.write(reply.body, reply.mimeType, status);
    }

    struct Waiting {
        std::shared_ptr<QHttpServerResponder> responder;
        Reply reply;
    };

    QHttpServer m_server;
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_held;
    QHash<QString, QList<Waiting>> m_waiting;
    quint16 m_port = 0;
};

/// A server that accepts connections and never answers.
class SilentServer {
public:
    SilentServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                m_sockets << s; // kept open, never written to
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

/// A port on 127.0.0.1 where nothing listens.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

/// A minimal HTTP server that keeps each request's bytes exactly as they arrived (header values
/// included, which HTTP parsers trim) and answers every request with @p reply.
class RawHttpServer {
public:
    explicit RawHttpServer(QByteArray replyBody = R"({"data":{}})")
        : m_reply(std::move(replyBody)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    requests << *buffer;
                    buffer->clear();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: "
                             "close\r\nContent-Length: " +
                             QByteArray::number(m_reply.size()) + "\r\n\r\n" + m_reply);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QByteArray m_reply;
};
