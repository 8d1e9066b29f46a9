/*
 * Swaps in a process-wide Qt message handler for the object's lifetime; the handler reaches the
 * object through a static pointer, stores each line under a mutex and passes the message on to the
 * handler it replaced.
 */
#pragma once

#include "core/log_file.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

/// Collects every log line ("CATEGORY: message") while alive, and still prints them.
class LogCapture {
public:
    // The pointer is set before the handler goes in, since a message that finds it null is neither
    // stored nor passed on.
    LogCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() {
        // Restored before the pointer is cleared, so a message logged in between still reaches the
        // earlier handler.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    [[nodiscard]] QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    [[nodiscard]] QString text() const { return lines().join(QLatin1Char('\n')); }
    // Counts lines, not occurrences: a line holding the fragment twice adds 1, and an empty
    // fragment matches every line.
    [[nodiscard]] int count(const QString &fragment) const {
        int n = 0;
        for (const auto &line : lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (LogCapture *self = s_current) {
            // Category "a.b" gives the prefix "a.b: "; "default" or a null category gives none.
            const QString category = context.category && qstrcmp(context.category, "default") != 0
                                         ? QString::fromLatin1(context.category) + QStringLiteral(": ")
                                         : QString();
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << category + logFile::forConsole(message); // as the console shows it
            if (self->m_previous)
                self->m_previous(type, context, message);
        }
    }

    // Static because a Qt message handler is a plain function without a context argument.
    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
