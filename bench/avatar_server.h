/*
 * Serves HTTP on the loopback address from a private event loop, so the program under measurement
 * only fetches pictures and reads the counters. The constructor and destructor block while their
 * work runs on that loop, where the server and its sockets are created and deleted. Each
 * connection collects bytes until a request head is complete, records its path, then answers. The
 * counters cross threads: one is atomic, the path set is under a mutex.
 */
#pragma once

// A stand-in avatar service for the screen benchmarks: answers every GET with a small round SVG,
// on a thread of its own (its work is not the measured program's), and counts what it was asked.

#include <QMutex>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

class AvatarServer {
public:
    AvatarServer() {
        m_thread.start();
        // Blocks until the lambda has run, so the port is set before url() can be called. The
        // thread must already be started, or this would wait forever.
        QMetaObject::invokeMethod(
            &m_home,
            [this] {
                m_server = new QTcpServer(&m_home);
                // Port 0 lets the system pick a free port, read back below.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~AvatarServer() {
        // Must come before quit(): a blocking call to a stopped loop never returns. Deleting the
        // server also deletes the sockets it still owns.
        QMetaObject::invokeMethod(
            &m_home, [this] { qDeleteAll(m_home.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    AvatarServer(const AvatarServer &) = delete;
    AvatarServer &operator=(const AvatarServer &) = delete;

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    [[nodiscard]] int requests() const { return m_requests.load(); }
    // Repeats count once: GETs for /a, /a and /b give 2 here and 3 in requests().
    [[nodiscard]] int distinctAddresses() const {
        const QMutexLocker lock(&m_mutex);
        return int(m_paths.size());
    }

private:
    struct Home : QObject {
        explicit Home(QThread *thread) { moveToThread(thread); }
    };

    void accept() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One read may bring part of a request or several; an unfinished tail stays in the
                // buffer for the next readyRead.
                for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0;
                     end = buffer->indexOf("\r\n\r\n")) {
                    const QByteArray request = buffer->left(end);
                    buffer->remove(0, end + 4);
                    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                    {
                        const QMutexLocker lock(&m_mutex);
                        m_paths.insert(words.value(1));
                    }
                    ++m_requests;
                    // A round picture in a colour of its own per address, as the real service draws.
                    const QByteArray colour =
                        QByteArray::number(qHash(words.value(1)) % 0xFFFFFF, 16).rightJustified(6, '0');
                    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                                           "<circle cx='32' cy='32' r='32' fill='#" +
                                           colour +
                                           "'/><text x='32' y='40' font-size='22' text-anchor='middle' "
                                           "fill='white'>AB</text></svg>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/svg+xml\r\nCache-Control: "
                                  "max-age=86400\r\nContent-Length: " +
                                  QByteArray::number(svg.size()) + "\r\n\r\n" + svg);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QThread m_thread;
    // Declared after m_thread, which must exist before moveToThread() uses it.
    Home m_home{&m_thread};
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    std::atomic<int> m_requests{0};
    mutable QMutex m_mutex;
    QSet<QByteArray> m_paths;
};
