#include "log_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class Writer {
public:
    Writer(QString folder, qint64 maxBytes, int kept)
        : m_folder(std::move(folder))
        , m_maxBytes(maxBytes)
        , m_kept(kept)
        , m_thread([this] { run(); }) {}
    ~Writer() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void push(QByteArray line) {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(line));
            ++m_pushed;
        }
        m_wake.notify_all();
    }
    void flush() {
        std::unique_lock lock(m_mutex);
        const quint64 target = m_pushed;
        m_done.wait(lock, [&] { return m_written >= target; });
    }
    [[nodiscard]] QString path() const { return QDir(m_folder).filePath(QStringLiteral("client.log")); }
    [[nodiscard]] bool open() {
        QDir().mkpath(m_folder);
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_file.setFileName(path());
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }

private:
    void rotate() {
        m_file.close();
        QDir dir(m_folder);
        dir.remove(QStringLiteral("client.log.%1").arg(m_kept - 1));
        for (int i = m_kept - 2; i >= 1; --i)
            dir.rename(QStringLiteral("client.log.%1").arg(i), QStringLiteral("client.log.%1").arg(i + 1));
        if (m_kept > 1)
            dir.rename(QStringLiteral("client.log"), QStringLiteral("client.log.1"));
        else
            dir.remove(QStringLiteral("client.log"));
        m_file.open(QIODevice::WriteOnly | QIODevice::Append);
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            std::deque<QByteArray> batch;
            batch.swap(m_queue);
            lock.unlock();
            for (const QByteArray &line : batch) {
                if (m_file.isOpen() && m_file.size() > 0 && m_file.size() + line.size() > m_maxBytes)
                    rotate();
                if (m_file.isOpen())
                    m_file.write(line);
            }
            m_file.flush();
            lock.lock();
            m_written += batch.size();
            m_done.notify_all();
            if (m_stop && m_queue.empty())
                return;
        }
    }

    QString m_folder;
    qint64 m_maxBytes;
    int m_kept;
    QFile m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<QByteArray> m_queue;
    quint64 m_pushed = 0;
    quint64 m_written = 0;
    bool m_stop = false;
    std::thread m_thread;
};

std::mutex g_mutex;
std::unique_ptr<Writer> g_writer;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    const QString line = qFormatLogMessage(type, context, message);
    const std::lock_guard lock(g_mutex);
    if (g_writer)
        g_writer->push(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                       line.toUtf8() + '\n');
}

} // namespace

QString logFile::defaultFolder() {
#ifdef Q_OS_WIN
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
#endif
    return QDir(base).filePath(QStringLiteral("OVU/ovu_notification_services/logs"));
}

bool logFile::install(const QString &folder, qint64 maxBytes, int keptFiles) {
    auto writer = std::make_unique<Writer>(folder, maxBytes, qMax(1, keptFiles));
    const bool opened = writer->open();
    {
        const std::lock_guard lock(g_mutex);
        g_writer = std::move(writer); // the previous writer, if any, finishes its lines and ends
        if (!g_installed) {
            g_previous = qInstallMessageHandler(handler);
            g_installed = true;
        }
    }
    return opened;
}

void logFile::flush() {
    const std::lock_guard lock(g_mutex);
    if (g_writer)
        g_writer->flush();
}

void logFile::uninstall() {
    std::unique_ptr<Writer> writer;
    {
        const std::lock_guard lock(g_mutex);
        writer = std::move(g_writer);
    }
}

QString logFile::currentPath() {
    const std::lock_guard lock(g_mutex);
    return g_writer ? g_writer->path() : QString();
}
