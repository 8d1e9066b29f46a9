/*
 * Opens dialogs and snackbars through OverlayService, finds their items by name in the real main
 * window, and answers them with simulated mouse and key events. One engine, window and service are
 * set up once and shared by the tests, so an overlay left open would be found by the next test.
 * Drawing and closing happen in the event loop, so the checks poll with QTRY macros or qWaitFor.
 * Each dialog's answer comes back as the result of a task.
 */
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "routes/app_routes.h"
#include "services/overlay/overlay_service.h"

#include "../common/quick_helpers.h"
#include "../common/test_support.h"

#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>

// The overlays as the user sees them: drawn by the main window's QML, answered by clicks and keys.
class TestOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Belongs to the engine, which deletes its root objects. Null until initTestCase has loaded
    // the QML.
    QQuickWindow *m_window = nullptr;

    // Opens an ApiErrorDialog, runs the answer callback while it is open, then returns what the
    // dialog answered. A failing check inside the callback leaves only the callback, so the wait
    // below still runs.
    QVariant runDialog(const QVariantMap &properties, const std::function<void()> &answer) {
        const auto result =
            startTask(this, OverlayService::global().dialog(QStringLiteral("ApiErrorDialog"), properties));
        answer();
        // Waiting here runs the event loop, which the dialog needs to finish. The fallback text is
        // neither null nor "retry", so a dialog that never answers cannot pass for one that was
        // dismissed.
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 5000))
            return QStringLiteral("<no result>");
        return **result;
    }

    // Gives an empty string while the item is not visible, so callers can poll it with
    // QTRY_COMPARE. The text is the raw property, with any markup still in it.
    QString text(const char *name) {
        QQuickItem *item = findVisibleItem(m_window, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        // The router has its routes and a current location before the QML that makes up the window
        // is loaded.
        Router::global().setRoutes(appRoutes());
        Router::global().start(QStringLiteral("/sign-in"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*m_engine);
        m_engine->load(mainWindowUrl());
        // load() returns nothing; a QML file that fails to load shows up as an empty list, which
        // must be ruled out before first() is called.
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        // A fixed size keeps the positions used by the tests meaningful, such as the point (5, 5)
        // outside the card.
        m_window->resize(1040, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // "Retry" answers "retry" when the request may be sent again, and says "ปิด" and only closes
    // when it may not.
    void errorDialogRetriesOnlyWhatMayBeSentAgain_data() {
        QTest::addColumn<bool>("retryable");
        QTest::newRow("a request that reads") << true;
        QTest::newRow("a request that changes something") << false;
    }
    void errorDialogRetriesOnlyWhatMayBeSentAgain() {
        QFETCH(bool, retryable);
        const QVariant result = runDialog(
            {{"statusCode", "503"}, {"statusText", "Service Unavailable"}, {"retryable", retryable}},
            [this, retryable] {
                QTRY_VERIFY(findVisibleItem(m_window, QStringLiteral("retryButton")));
                QCOMPARE(text("retryButton"), retryable ? QStringLiteral("Retry") : QStringLiteral("ปิด"));
                QQuickItem *retry = findVisibleItem(m_window, QStringLiteral("retryButton"));
                // mouseClick takes window coordinates, so the button's centre is mapped from its
                // own coordinates to the scene.
                QTest::mouseClick(
                    m_window, Qt::LeftButton, {},
                    retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
            });
        // Closing without a retry answers with a null QVariant, whose string is empty.
        QCOMPARE(result.toString(), retryable ? QStringLiteral("retry") : QString());
        // The answer can arrive before the button is gone. The next row looks for the same name
        // and must not find this one.
        QTRY_VERIFY(!findVisibleItem(m_window, QStringLiteral("retryButton")));
    }

    // Passes no "retryable" at all: the button then only closes the dialog and the answer is null.
    void errorDialogShowsCodeAndTextAndRetryOnlyCloses() {
        const QVariant result =
            runDialog({{"statusCode", "null"}, {"statusText", "Connection refused <b>x</b>"}}, [this] {
                QTRY_VERIFY(findVisibleItem(m_window, QStringLiteral("retryButton")));
                QCOMPARE(text("title"), QStringLiteral("API Error"));
                QCOMPARE(text("statusCodeLine"), QStringLiteral("<b>Status Code: </b>null"));
                // Text from the network is shown as text, not markup.
                QCOMPARE(text("statusTextLine"),
                         QStringLiteral("<b>Status Text: </b>Connection refused &lt;b&gt;x&lt;/b&gt;"));
                QQuickItem *retry = findVisibleItem(m_window, QStringLiteral("retryButton"));
                QTest::mouseClick(
                    m_window, Qt::LeftButton, {},
                    retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
            });
        QVERIFY(result.isNull());
        QTRY_VERIFY(!findVisibleItem(m_window, QStringLiteral("retryButton")));
        QCOMPARE(OverlayService::global().count(), 0);
    }

    void escapeDismissesTheTopmostOfStackedDialogs() {
        OverlayService &overlays = OverlayService::global();
        // Shared with the callback by value, so the flag outlives this function if a check returns
        // early.
        auto first = std::make_shared<bool>(false);
        QCoro::connect(
            overlays.dialog(QStringLiteral("ApiErrorDialog"), {{"statusCode", "500"}, {"statusText", "a"}}),
            this, [first](QVariant) { *first = true; });
        const QVariant second = runDialog({{"statusCode", "404"}, {"statusText", "b"}}, [this] {
            // Both dialogs must be drawn before Escape is pressed; pressed sooner, the key could
            // reach the first one while it is still on top.
            QTRY_COMPARE(countVisibleItems(m_window->contentItem(), QStringLiteral("retryButton")), 2);
            QTest::keyClick(m_window, Qt::Key_Escape);
        });
        QVERIFY(second.isNull());
        // One Escape answers one dialog: the second has its null result while the first still
        // waits and is the one overlay counted.
        QVERIFY(!*first);
        QCOMPARE(OverlayService::global().count(), 1);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(*first);
    }

    void snackbarShowsAndGoesByItself() {
        OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("WebSocket: closed"),
                                          {QColor(0xF4, 0x43, 0x36), Qt::white, QString()}, 300);
        // The bar lives for 300 ms only, so the checks up to its position have to follow at once.
        QTRY_COMPARE(text("snackbarTitle"), QStringLiteral("Error"));
        QCOMPARE(text("snackbarMessage"), QStringLiteral("WebSocket: closed"));
        QQuickItem *bar = findVisibleItem(m_window, QStringLiteral("snackbar"));
        QVERIFY(bar->mapToScene(QPointF(0, 0)).y() < 40); // at the top of the window
        QTRY_VERIFY(!findVisibleItem(m_window, QStringLiteral("snackbar")));
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // A snackbar with a border and a tap action: the tap runs the action once and closes it; one
    // that goes by itself never runs its action.
    void snackbarTapRunsItsActionOnce() {
        // Both snackbars raise the same counter, so a final value of 1 shows that the tap counted
        // once and the second bar added nothing.
        int taps = 0;
        SnackbarStyle style = SnackbarStyle::success();
        style.border = QColor(0x20, 0x52, 0x95);
        OverlayService::global().snackbar(QStringLiteral("Success"), QStringLiteral("ตอบรับคำเชิญสำเร็จ"), style,
                                          5000, [&taps] { ++taps; });
        QTRY_VERIFY(findVisibleItem(m_window, QStringLiteral("snackbar")));
        QQuickItem *bar = findVisibleItem(m_window, QStringLiteral("snackbar"));
        QCOMPARE(bar->property("borderColor").value<QColor>(), QColor(0x20, 0x52, 0x95));
        QTest::qWait(100);
        // The click point is worked out after the pause, from where the bar stands by then.
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint());
        QTRY_COMPARE(taps, 1);
        QTRY_COMPARE(OverlayService::global().count(), 0);

        OverlayService::global().snackbar(QStringLiteral("Success"), QStringLiteral("x"), style, 200,
                                          [&taps] { ++taps; });
        QTRY_COMPARE(OverlayService::global().count(), 0);
        // Leaves time after the bar has gone, so an action that ran late would still be counted.
        QTest::qWait(100);
        QCOMPARE(taps, 1);
    }

    // A confirmation whose confirm runs an action (a notice being sent): while the action runs, a
    // tap outside, Escape and cancel do nothing; its answer closes the card with that answer.
    void aWorkingConfirmationStays() {
        QJSValue holder = m_engine->newObject();
        // Builds an action whose work ends when the test says so. The outer function captures
        // holder and returns the action; calling the action gives an object with a then method,
        // which stores the callback it receives as holder.finish. Nothing calls that callback
        // until the test does.
        const QJSValue action =
            m_engine
                ->evaluate(QStringLiteral("(function (holder) { return function () {"
                                          " return { then: function (f) { holder.finish = f } } } })"))
                .call({holder});
        QVERIFY(action.isCallable());
        // Started directly and not through runDialog, since the test has to look at the result
        // while there is none yet.
        const auto result =
            startTask(this, OverlayService::global().dialog(
                                QStringLiteral("ConfirmRemoveChannelWidget"),
                                {{QStringLiteral("channelName"), QStringLiteral("ICU")},
                                 {QStringLiteral("confirmAction"), QVariant::fromValue(action)}}));
        QTRY_VERIFY(findVisibleItem(m_window, QStringLiteral("confirmAccept")));
        QTest::qWait(300); // opened
        QQuickItem *accept = findVisibleItem(m_window, QStringLiteral("confirmAccept"));
        clickItem(m_window, accept);
        // Once finish is set, the card has run the action and is waiting on it. The attempts to
        // dismiss it must come after this point, or they would hit a card that is still idle.
        QTRY_VERIFY(holder.property(QStringLiteral("finish")).isCallable());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(5, 5)); // outside the card
        clickItem(m_window, findVisibleItem(m_window, QStringLiteral("confirmCancel")));
        // A close set off by one of the three attempts needs time to show; checking at once could
        // miss it.
        QTest::qWait(300);
        QVERIFY(!result->has_value());
        QVERIFY(findVisibleItem(m_window, QStringLiteral("confirmAccept")));
        // Ends the action with true, which becomes the dialog's own answer.
        holder.property(QStringLiteral("finish")).call({QJSValue(true)});
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, QVariant(true));
        QTRY_COMPARE(OverlayService::global().count(), 0);
    }
};

// These tests need a real window, so this main creates a GUI application.
QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
