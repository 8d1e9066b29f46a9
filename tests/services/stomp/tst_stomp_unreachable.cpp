/*
 * Drives the foreground STOMP client through two failed connection attempts and watches what
 * reaches the user. The global configuration gets a loopback address with a port from closedPort()
 * before the client is activated, and the overlay service's opened signal then counts the error
 * snackbars. The QTRY_ waits keep the event loop running, so that the attempts and the retry delay
 * can proceed.
 */
#include "core/app_config.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include <QSignalSpy>
#include <QTest>

// An unreachable broker: the user sees the WebSocket error, and the client keeps trying.
class TestStompUnreachable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        AppConfig config = exampleConfig();
        config.brokerUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1/stomp").arg(closedPort()));
        AppConfig::setGlobal(config);
    }

    void errorSnackbarOnEveryFailedAttempt() {
        OverlayService &overlays = OverlayService::global();
        QSignalSpy opened(&overlays, &OverlayService::opened);
        stompWebSocketActivateForeground();
        // The spy counts from its creation, so overlays opened earlier are not included.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
        const QVariantMap bar = overlays.entries().constLast();
        QCOMPARE(bar.value("kind").toString(), QStringLiteral("snackbar"));
        const QVariantMap p = bar.value("properties").toMap();
        QCOMPARE(p.value("title").toString(), QStringLiteral("Error"));
        QVERIFY2(p.value("message").toString().startsWith(QLatin1String("WebSocket: ")),
                 qPrintable(p.value("message").toString()));
        QCOMPARE(p.value("background").value<QColor>(), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(p.value("textColor").value<QColor>(), QColor(Qt::white));
        QCOMPARE(p.value("icon").toString(), QStringLiteral("no_accounts"));
        // A failed attempt leaves the client between tries, not stopped.
        QCOMPARE(stompForegroundClient().state(), StompClient::State::Waiting);
        // The next attempt, about 5.2 seconds later, fails and tells the user again.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 8000);
        // Must end the retrying as well, which the Inactive state confirms.
        stompWebSocketDeactivateForeground();
        QCOMPARE(stompForegroundClient().state(), StompClient::State::Inactive);
    }
};

QTEST_GUILESS_MAIN(TestStompUnreachable)
#include "tst_stomp_unreachable.moc"
