#pragma once

// The parent side of e2e_peer_client: another person's client in its own process on the test's
// desktop, against the same backend and broker.

#include "desktop_session.h"
#include "dev_backend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class PeerClient {
public:
    ~PeerClient() { stop(); }

    /// Starts the client of @p userId; answers whether it started and reached the broker.
    bool start(const DesktopSession &desktop, DevBackend &backend, qint64 userId) {
        QFile config(m_home.filePath(QStringLiteral("client.json")));
        if (!m_home.isValid() || !config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(backend.clientConfig()).toJson());
        config.close();
        QProcessEnvironment env = desktop.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(OVU_PEER_CLIENT_EXECUTABLE),
                        {m_home.path(), backend.url(), QString::number(userId)});
        return m_process.waitForStarted() && waitFor("PEER started", 30000) &&
               QTest::qWaitFor([&] { return state().value(QStringLiteral("connected")).toBool(); }, 20000);
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    /// Everything the client printed so far: its log and its answers.
    QByteArray output() {
        m_output += m_process.readAll();
        return m_output;
    }
    /// Whether @p text shows in the output (again after @p from bytes) within @p ms.
    bool waitFor(const QByteArray &text, int ms = 10000, qsizetype from = 0) {
        return QTest::qWaitFor([&] { return output().indexOf(text, from) >= 0; }, ms);
    }
    /// Opens followed channel @p channelId on its home page.
    bool open(qint64 channelId) {
        const qsizetype from = output().size();
        send("open " + QByteArray::number(channelId));
        return waitFor("PEER opened " + QByteArray::number(channelId) + '\n', 15000, from);
    }
    /// What the client holds now: "active" (the open channel or null), "followed" (channel ids),
    /// "topics" (stored), "subscribed" (on the broker), "connected", "unread" (channel id -> count).
    QJsonObject state() {
        const qsizetype from = output().size();
        send("state");
        const auto lineEnd = [&] {
            const qsizetype start = output().indexOf("PEER state ", from);
            return start < 0 ? -1 : m_output.indexOf('\n', start);
        };
        if (!QTest::qWaitFor([&] { return lineEnd() >= 0; }, 10000))
            return {};
        const qsizetype start = m_output.indexOf("PEER state ", from) + 11;
        return QJsonDocument::fromJson(m_output.mid(start, lineEnd() - start)).object();
    }

private:
    void send(const QByteArray &command) {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(1000);
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
};
