#pragma once

#include "services/stomp/stomp_client.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

/// The RabbitMQ that ./test starts (scripts/rabbitmq.sh): its address, account and controls.
struct TestBroker {
    QUrl url;
    QString login; ///< the clients' account: it subscribes, it cannot publish
    QString passcode;
    QString ctl;
    QString pidFile;
    QString publisherLogin; ///< the backend's account, which publishes
    QString publisherPasscode;
    /// This test process's own virtual host: tests run side by side on one broker, and the seeded
    /// channels' topics are the same in every test's backend.
    QString vhost;

    static std::optional<TestBroker> fromEnvironment() {
        if (qEnvironmentVariableIsEmpty("OVU_TEST_STOMP_URL"))
            return std::nullopt;
        return TestBroker{QUrl(qEnvironmentVariable("OVU_TEST_STOMP_URL")),
                          qEnvironmentVariable("OVU_TEST_STOMP_LOGIN"),
                          qEnvironmentVariable("OVU_TEST_STOMP_PASSCODE"),
                          qEnvironmentVariable("OVU_TEST_BROKER_CTL"),
                          qEnvironmentVariable("OVU_TEST_BROKER_PIDFILE"),
                          qEnvironmentVariable("OVU_TEST_PUBLISHER_LOGIN"),
                          qEnvironmentVariable("OVU_TEST_PUBLISHER_PASSCODE"),
                          leasedVhost()};
    }

    /// The virtual host this process holds until it ends (a lock file per host in the broker's
    /// lease folder; a crashed test's lock is taken over). Empty without a lease folder; fails the
    /// process when every host is held.
    static QString leasedVhost() {
        static const QString leased = [] {
            const QString folder = qEnvironmentVariable("OVU_TEST_BROKER_LEASES");
            if (folder.isEmpty())
                return QString();
            const int count = qEnvironmentVariableIntValue("OVU_TEST_BROKER_VHOSTS");
            for (int n = 1; n <= count; ++n) {
                auto *lock = new QLockFile(QDir(folder).filePath(QStringLiteral("%1.lock").arg(n)));
                lock->setStaleLockTime(0); // held while its process lives, however long
                if (lock->tryLock(0))
                    return QStringLiteral("ovu-test-%1").arg(n); // kept locked until the process ends
                delete lock;
            }
            qFatal("Every one of the broker's %d test virtual hosts is held", count);
        }();
        return leased;
    }

    [[nodiscard]] StompSettings settings() const {
        StompSettings s;
        s.url = url;
        s.login = login;
        s.passcode = passcode;
        s.virtualHost = vhost;
        return s;
    }

    /// The backend's: it may publish.
    [[nodiscard]] StompSettings publisherSettings() const {
        StompSettings s = settings();
        s.login = publisherLogin;
        s.passcode = publisherPasscode;
        return s;
    }

    /// Runs rabbitmqctl with @p arguments against this broker.
    bool control(const QStringList &arguments) const {
        QProcess p;
        p.start(ctl, arguments);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    /// The queues of the broker's STOMP subscribers (one per subscription, gone with its connection);
    /// nothing when rabbitmqctl failed.
    [[nodiscard]] std::optional<QStringList> subscriptionQueues() const {
        QProcess p;
        p.start(ctl, {QStringLiteral("list_queues"), QStringLiteral("-q"), QStringLiteral("-p"),
                      vhost.isEmpty() ? QStringLiteral("/") : vhost, QStringLiteral("--no-table-headers"),
                      QStringLiteral("name")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return std::nullopt;
        QStringList queues;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (line.trimmed().startsWith("stomp-subscription-"))
                queues << QString::fromUtf8(line.trimmed());
        return queues;
    }
    /// Sends a signal (STOP, CONT) to the broker's process.
    bool signal(const QString &name) const {
        QFile f(pidFile);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QString pid = QString::fromLatin1(f.readAll().trimmed());
        return QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-") + name, pid}) == 0;
    }
};

/// A second client that publishes to topics, as the backend does (with the backend's account, or
/// with the clients' when @p asClient).
class TestPublisher {
public:
    explicit TestPublisher(const TestBroker &broker, bool asClient = false) {
        m_client.setSettings(asClient ? broker.settings() : broker.publisherSettings());
        QSignalSpy connected(&m_client, &StompClient::connected);
        m_client.activate();
        m_ready = connected.wait(15000);
    }
    ~TestPublisher() { m_client.deactivate(); }
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] StompClient &client() { return m_client; }
    bool publish(const QString &topic, const QByteArray &body) {
        return m_client.send(QLatin1Char('/') + topic, body);
    }

private:
    StompClient m_client;
    bool m_ready = false;
};
