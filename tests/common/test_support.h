#pragma once

#include "core/app_config.h"

#include <QObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

/// A peer the test needs (the broker, an X server, a notification server) is missing. Under ./test,
/// which sets OVU_TEST_REQUIRE_PEERS and starts every peer, that is a failure: a skip would count as
/// a pass. Run by hand without the peers, the test is skipped with the reason.
#define OVU_PEER_MISSING(reason)                                                                             \
    do {                                                                                                     \
        if (qEnvironmentVariableIsSet("OVU_TEST_REQUIRE_PEERS"))                                             \
            QFAIL(reason);                                                                                   \
        QSKIP(reason);                                                                                       \
    } while (false)

/// The documented example configuration (every test's starting point).
inline AppConfig exampleConfig() {
    return AppConfig::load(QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"));
}

/// The example configuration with the backend at http://127.0.0.1:@p port (a test's own server).
inline AppConfig exampleConfigFor(quint16 port) {
    AppConfig config = exampleConfig();
    config.backendScheme = QStringLiteral("http");
    config.backendHost = QStringLiteral("127.0.0.1");
    config.backendPort = port;
    return config;
}

/// Starts @p task; its result lands in the returned holder once it finishes (while @p context lives).
template <class T> std::shared_ptr<std::optional<T>> startTask(QObject *context, QCoro::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    QCoro::connect(std::move(task), context, [out](T r) { *out = std::move(r); });
    return out;
}

/// Runs @p task, which answers nothing, to its end (at most @p timeoutMs); answers whether it ended.
inline bool awaitDone(QObject *context, QCoro::Task<> task, int timeoutMs = 5000) {
    auto done = std::make_shared<bool>(false);
    QCoro::connect(std::move(task), context, [done] { *done = true; });
    return QTest::qWaitFor([&] { return *done; }, timeoutMs);
}

/// Runs @p task to its end (at most @p timeoutMs) and answers its result, or nothing.
template <class T> std::optional<T> awaitTask(QObject *context, QCoro::Task<T> task, int timeoutMs = 5000) {
    const auto out = startTask(context, std::move(task));
    (void)QTest::qWaitFor([&] { return out->has_value(); }, timeoutMs);
    return *out;
}
