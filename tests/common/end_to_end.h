#pragma once

// What every end-to-end test starts with: a private desktop (Xvfb, a session bus that this process
// uses, dunst for the toasts), private folders, a private reference backend on the broker of ./test,
// and a client in this process signed in as one person of that backend.

#include "client_session.h"
#include "desktop_session.h"
#include "dev_backend.h"
#include "quick_helpers.h"
#include "test_broker.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

class EndToEnd {
public:
    /// The desktop and the private folders; answers the missing peer ("" when all are there).
    QString startDesktop() {
        if (!m_home.isValid())
            return QStringLiteral("no temporary folder");
        desktop = std::make_unique<DesktopSession>();
        if (!desktop->start())
            return QStringLiteral("Xvfb, dbus-daemon or dunst could not be started");
        if (!TestBroker::fromEnvironment())
            return QStringLiteral("No test broker: run through ./test, which starts RabbitMQ");
        qputenv("DBUS_SESSION_BUS_ADDRESS", desktop->busAddress().toUtf8());
        client_session::usePrivateFolders(QDir(m_home.path()));
        return {};
    }
    /// The backend (once it reached the broker) and the client of @p userId, its window shown.
    bool startClient(qint64 userId) {
        if (!backend.start() || !backend.waitForBroker() ||
            !client.start(backend.clientConfig(), backend.url(), userId, QDir(m_home.path())))
            return false;
        window = client.window();
        return QTest::qWaitForWindowExposed(window);
    }
    void stop() { client.stop(); }
    /// Ends the client and starts it again on the same folders, as the next run does; with
    /// @p userId the session of that person is stored first, as a sign-in stores it.
    bool restartClient(std::optional<qint64> userId) {
        client.stop();
        if (!client.start(backend.clientConfig(), backend.url(), userId, QDir(m_home.path())))
            return false;
        window = client.window();
        return QTest::qWaitForWindowExposed(window);
    }
    /// The folder of the client's preferences and alert store.
    [[nodiscard]] QString dataFolder() const { return QDir(m_home.path()).filePath(QStringLiteral("data")); }
    [[nodiscard]] QString homeFolder() const { return m_home.path(); }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findVisibleItem(window, name); }
    /// Posts a notice to @p channelId as its creator would; answers the status.
    int post(qint64 channelId, const QString &content) { return backend.postNotice(channelId, content); }
    /// Posts to @p channelId until @p arrived holds (ten tries, 1.5 s each): a notice sent before the
    /// broker holds a new subscription is not delivered. A "%1" in @p text becomes the try's number.
    bool postUntil(qint64 channelId, const QString &text, const std::function<bool()> &arrived) {
        for (int attempt = 1; attempt <= 10; ++attempt) {
            if (post(channelId, text.contains(QLatin1String("%1")) ? text.arg(attempt) : text) != 201)
                return false;
            if (QTest::qWaitFor(arrived, 1500))
                return true;
        }
        return false;
    }
    /// Whether a toast holding @p text showed after the first @p from toasts.
    [[nodiscard]] bool toastSince(const QString &text, qsizetype from) const {
        const QStringList all = desktop->toasts();
        return std::any_of(all.begin() + std::min(from, all.size()), all.end(),
                           [&](const QString &t) { return t.contains(text); });
    }

    std::unique_ptr<DesktopSession> desktop;
    DevBackend backend;
    client_session::Client client;
    QQuickWindow *window = nullptr;

private:
    QTemporaryDir m_home;
};
