/*
 * Copies Qt's log messages to a rotated file on a separate thread. handler() escapes a message,
 * passes it on to the previous handler without its markers, and queues a version with the personal
 * parts withheld for Writer, whose thread writes in batches. g_mutex guards the writer pointer and
 * is taken before the Writer's own m_mutex. flush() and a replacement in install() hold g_mutex
 * while they wait for the thread, so a Qt log call made from run() would block.
 */
#include "log_file.h"

#include <QDateTime>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include <atomic>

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
        // run() returns only once the queue is empty, so lines pushed before the stop are still
        // handled.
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
        // Waits only for lines pushed up to now; those that other threads add meanwhile do not
        // prolong the wait.
        const quint64 target = m_pushed;
        m_done.wait(lock, [&] { return m_written >= target; });
    }
    [[nodiscard]] QString path() const { return QDir(m_folder).filePath(QStringLiteral("client.log")); }
    // install() calls this before handler() can reach the writer, so the queue is empty and the
    // thread does not touch m_file yet.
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
    // m_kept counts the current file as well. With 3, client.log.2 is removed, .1 becomes .2 and
    // client.log becomes .1. The oldest goes first because QDir::rename() does not replace an
    // existing file.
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
            // The whole queue is taken at once and written without the lock, so threads that log
            // do not wait for the disk.
            batch.swap(m_queue);
            lock.unlock();
            for (const QByteArray &line : batch) {
                // A line larger than the limit still goes into an empty file, since rotating would
                // not make it fit. With a limit of 100, a 20-byte line rotates a file of 90 but
                // not one of 80.
                if (m_file.isOpen() && m_file.size() > 0 && m_file.size() + line.size() > m_maxBytes)
                    rotate();
                if (m_file.isOpen())
                    m_file.write(line);
            }
            m_file.flush();
            lock.lock();
            // Lines count even if the file is not open, otherwise flush() would wait for them
            // forever.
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
    // Declared last and so started last, when the mutex, the conditions and the queue that run()
    // uses already exist.
    std::thread m_thread;
};

std::mutex g_mutex;
std::unique_ptr<Writer> g_writer;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
// Follows whether a writer is set, so personal() can look without taking g_mutex.
std::atomic<bool> g_writing{false};

// Two noncharacters bracket a personal part of a line; personal() takes them out of the part itself,
// so a text from the network cannot close its own bracket early.
constexpr char16_t kOpen = 0xFDD0;
constexpr char16_t kClose = 0xFDD1;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &raw) {
    // Bytes from the network (a broker's unknown command, a header) are logged too: no control
    // character of theirs reaches a terminal or the file as itself.
    const QString message = logFile::escapeControls(raw);
    // Both markers lie above 0x9f, so escapeControls() has left them in place.
    const bool marked = message.contains(QChar(kOpen));
    const QString shown = marked ? logFile::forConsole(message) : message;
    if (g_previous)
        g_previous(type, context, shown);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, shown)));
    // Withholding runs on the formatted line, so text added by the message pattern passes through
    // it too.
    const QString line = logFile::forFile(qFormatLogMessage(type, context, message));
    const std::lock_guard lock(g_mutex);
    if (g_writer)
        g_writer->push(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                       line.toUtf8() + '\n');
}

} // namespace

QString logFile::escapeControls(const QString &text) {
    // Newlines and tabs count as well: a line feed becomes \x0a, so one message stays one line.
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f);
    };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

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
        g_writing = true;
        // Installed once only: a second call would return handler() itself as the previous one,
        // and it would then call itself without end.
        if (!g_installed) {
            g_previous = qInstallMessageHandler(handler);
            g_installed = true;
        }
    }
    // On false the writer stays set; messages still reach the previous handler, but not the file.
    return opened;
}

void logFile::flush() {
    const std::lock_guard lock(g_mutex);
    if (g_writer)
        g_writer->flush();
}

void logFile::uninstall() {
    // Declared outside the block, so the writer's thread is joined after g_mutex is released.
    // handler() stays installed and goes on forwarding messages.
    std::unique_ptr<Writer> writer;
    {
        const std::lock_guard lock(g_mutex);
        writer = std::move(g_writer);
        g_writing = false;
    }
}

QString logFile::currentPath() {
    const std::lock_guard lock(g_mutex);
    return g_writer ? g_writer->path() : QString();
}

QString logFile::personal(const QString &text) {
    if (!g_writing.load(std::memory_order_relaxed))
        return text;
    QString part = text;
    part.remove(QChar(kOpen)).remove(QChar(kClose));
    return QChar(kOpen) + part + QChar(kClose);
}

QString logFile::forConsole(const QString &line) {
    QString out = line;
    return out.remove(QChar(kOpen)).remove(QChar(kClose));
}

QString logFile::forFile(const QString &line) {
    if (!line.contains(QChar(kOpen)) && !line.contains(QLatin1Char('@')))
        return line; // most lines: nothing to withhold
    QString out;
    out.reserve(line.size());
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype open = line.indexOf(QChar(kOpen), at);
        if (open < 0) {
            out += QStringView(line).mid(at);
            break;
        }
        out += QStringView(line).mid(at, open - at);
        qsizetype close = line.indexOf(QChar(kClose), open + 1);
        if (close < 0)
            close = line.size(); // an unclosed part runs to the line's end
        // With the markers at 4 and 8 the part holds 8 - 4 - 1 = 3 characters.
        out += QStringLiteral("[%1 chars withheld]").arg(close - open - 1);
        at = close + 1;
    }
    // Whatever a line did not mark, an address of a person never reaches the file.
    static const QRegularExpression mail(QStringLiteral("[^\\s\"'<>(),;:\\[\\]{}]+@[\\w-]+(\\.[\\w-]+)+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    // Looks at the result and not the input, since the only "@" may have been inside a withheld
    // part.
    if (out.contains(QLatin1Char('@')))
        out.replace(mail, QStringLiteral("[e-mail withheld]"));
    return out;
}
