// The home shell against a private reference backend and the broker: the side bar, the split, the
// avatar through the disk cache, the profile card, and the new-alert dot as the user moves between
// pages.

#include "../../common/accessibility.h"
#include "../../common/client_session.h"
#include "../../common/dev_backend.h"
#include "../../common/quick_helpers.h"
#include "../../common/test_support.h"

#include "core/interface_zoom.h"
#include "core/preferences.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/overlay/overlay_service.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

namespace {

int unreadInStore() {
    int n = 0;
    for (const AlertBoxHive &record : boxAlerts()->readAll())
        n += record.isRead ? 0 : 1;
    return n;
}

AlertBoxHive unreadAlert(const QString &id, qint64 userId) {
    AlertBoxHive record;
    record.id = id;
    record.alertType = QStringLiteral("NEW_FEED");
    record.createdAt = DateTime(QDateTime::currentDateTimeUtc());
    record.data = QJsonObject{{QStringLiteral("channelId"), 1}};
    record.userId = userId;
    return record;
}

} // namespace

class TestHome : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    DevBackend m_backend;
    client_session::Client m_client;
    QQuickWindow *m_window = nullptr;

    [[nodiscard]] HomeController *home() const { return Registry::global().find<HomeController>(); }
    QQuickItem *item(const QString &name) const { return findVisibleItem(m_window, name); }
    void tap(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        client_session::usePrivateFolders(QDir(m_home.path()));
        QVERIFY(m_backend.start());
        QVERIFY(m_backend.waitForBroker());
        // Unread alerts of two people are in the store before the shell exists.
        const QString data = m_home.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(ensureBoxAlertInitialized(data));
        QVERIFY(boxAlerts()->put(QStringLiteral("a1"), unreadAlert(QStringLiteral("a1"), 2)));
        QVERIFY(boxAlerts()->put(QStringLiteral("a2"), unreadAlert(QStringLiteral("a2"), 5)));

        QVERIFY(m_client.start(m_backend.clientConfig(), m_backend.url(), 2, QDir(m_home.path())));
        m_window = m_client.window();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY(item(QStringLiteral("homeView")));
    }
    void cleanupTestCase() { m_client.stop(); }

    void shellLayout() {
        QQuickItem *bar = item(QStringLiteral("windowsTitleBar"));
        QVERIFY(bar);
        QCOMPARE(bar->height(), 35.0);
        for (int i = 0; i < 4; ++i)
            QVERIFY(item(QStringLiteral("sideBarEntry%1").arg(i)));
        QCOMPARE(home()->navBottomSelectedIndex(), 0);
        // The page area and the feed share the width 1 : 1.5.
        QQuickItem *pages = item(QStringLiteral("homePages"));
        QQuickItem *feed = item(QStringLiteral("homeFeed"));
        QVERIFY(pages && feed);
        QTRY_VERIFY(pages->width() > 0);
        QVERIFY2(qAbs(feed->width() / pages->width() - 1.5) < 0.05,
                 qPrintable(QStringLiteral("%1 : %2").arg(pages->width()).arg(feed->width())));
        // With no channel open the feed is its prompt alone: the header and the list are built when
        // a channel first opens.
        QVERIFY(item(QStringLiteral("feedNoChannel")));
        QVERIFY(!feed->findChild<QQuickItem *>(QStringLiteral("feedList")));
    }

    void avatarAndProfileCard() {
        QQuickItem *tile = item(QStringLiteral("sideBarAvatar"));
        QVERIFY(tile);
        QQuickItem *avatar = tile->findChild<QQuickItem *>();
        QObject *picture = nullptr;
        for (QQuickItem *child : tile->findChildren<QQuickItem *>())
            if (child->property("status").isValid() && child->property("size").toReal() == 60.0)
                picture = child;
        QVERIFY(avatar && picture);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1 /* Image.Ready */, 10000);
        // The picture went through the disk cache.
        QDirIterator cached(imageCacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(cached.hasNext());

        tap(QStringLiteral("sideBarAvatar"));
        QTRY_VERIFY(item(QStringLiteral("profileCard")));
        QCOMPARE(item(QStringLiteral("profileName"))->property("text").toString(),
                 QStringLiteral("ธนากร วัฒนกุล"));
        QCOMPARE(item(QStringLiteral("profileHospitals"))->property("text").toString(),
                 QStringLiteral("90101"));
        // A press outside closes it.
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          QPoint(m_window->width() - 20, m_window->height() / 2));
        QTRY_VERIFY(!item(QStringLiteral("profileCard")));
    }

    // The dot stays while the alert page is open and goes, with every alert marked read, when the
    // user leaves it.
    void newAlertDot() {
        QVERIFY(item(QStringLiteral("newAlertDot"))); // unread alerts were stored before the start
        QCOMPARE(unreadInStore(), 2);

        tap(QStringLiteral("sideBarEntry2"));
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 2);
        QCOMPARE(
            QQmlProperty::read(item(QStringLiteral("homePages")), QStringLiteral("currentIndex")).toInt(), 2);
        tap(QStringLiteral("sideBarEntry2")); // again: nothing is marked
        QCOMPARE(unreadInStore(), 2);
        QVERIFY(item(QStringLiteral("newAlertDot")));

        tap(QStringLiteral("sideBarEntry3"));
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 3);
        QCOMPARE(unreadInStore(), 0); // both people's alerts
        QVERIFY(!home()->isHasNewAlert());
        QTRY_VERIFY(!item(QStringLiteral("newAlertDot")));

        // Leaving a page that is not the alert page marks nothing.
        QVERIFY(boxAlerts()->put(QStringLiteral("a3"), unreadAlert(QStringLiteral("a3"), 2)));
        tap(QStringLiteral("sideBarEntry1"));
        tap(QStringLiteral("sideBarEntry0"));
        QCOMPARE(unreadInStore(), 1);

        // A notice arriving while the alert page is open lights the dot again; leaving clears it.
        tap(QStringLiteral("sideBarEntry2"));
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 2);
        QVERIFY(boxAlerts()->markAllAsRead());
        QTRY_VERIFY(!item(QStringLiteral("newAlertDot")));
        // The broker client subscribes in the background after the first frame; a notice sent before
        // the broker has the subscription is not delivered, so send until one arrives.
        bool arrived = false;
        for (int attempt = 0; attempt < 10 && !arrived; ++attempt) {
            const auto posted =
                m_backend.dev("POST", QStringLiteral("/dev/notices"),
                              QJsonObject{{QStringLiteral("channelId"), 1},
                                          {QStringLiteral("content"), QStringLiteral("ประชุมด่วน")}});
            QCOMPARE(posted.status, 201);
            arrived = QTest::qWaitFor([&] { return item(QStringLiteral("newAlertDot")) != nullptr; }, 1500);
        }
        QVERIFY(arrived);
        tap(QStringLiteral("sideBarEntry0"));
        QTRY_VERIFY(!item(QStringLiteral("newAlertDot")));
        QCOMPARE(unreadInStore(), 0);
    }

    void titleBarCloseHidesTheWindow() {
        tap(QStringLiteral("titleClose"));
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        m_window->show();
    }

    // F5 reloads the lists of the page on screen; a window shown after a long while in the tray
    // reloads its lists and feed, one shown again at once reloads nothing.
    void listsRefreshWhenTheyMayBeStale() {
        const auto calls = [this](const QByteArray &path) {
            return int(m_backend.output().count("Get /api/v1" + path + " -> 200"));
        };
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        QTRY_VERIFY(notifier.internalChannelPages().rowCount() > 0);
        notifier.tapChannel(*notifier.internalChannelPages().items().constFirst()->channelId);
        QTRY_VERIFY(item(QStringLiteral("feedBack")));
        QTest::qWait(300);
        int followed = calls("/subscribes");
        int feed = calls("/messages");
        m_window->requestActivate(); // the refresh key is the window's shortcut
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_F5);
        QTRY_COMPARE(calls("/subscribes"), followed + 2);
        QTRY_COMPARE(calls("/messages"), feed + 1);

        home()->navigationBottomTapped(1);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 1);
        QTest::qWait(300);
        const int directory = calls("/subscribed-unsubscribed-channels");
        followed = calls("/subscribes");
        QTest::keyClick(m_window, Qt::Key_F5);
        QTRY_COMPARE(calls("/subscribed-unsubscribed-channels"), directory + 2);
        QCOMPARE(calls("/subscribes"), followed);
        home()->navigationBottomTapped(0);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 0);

        home()->setStaleAfterMs(500);
        feed = calls("/messages");
        m_window->hide();
        m_window->show(); // at once: the lists stand
        QTest::qWait(300);
        QCOMPARE(calls("/subscribes"), followed);
        m_window->hide();
        QTest::qWait(700);
        m_window->show();
        QTRY_COMPARE(calls("/subscribes"), followed + 2);
        QTRY_COMPARE(calls("/messages"), feed + 1);
        QTRY_COMPARE(calls("/subscribed-unsubscribed-channels"), directory + 4); // loaded, so reloaded
        home()->setStaleAfterMs(HomeController::kStaleAfterMs);
        clickItem(m_window, item(QStringLiteral("feedBack")));
        QTRY_VERIFY(!notifier.activeChannelID());
    }

    // Ctrl+= / Ctrl++ / Ctrl+- / Ctrl+0 scale the whole interface in steps from 80 % to 200 %,
    // remembered for the user; the window keeps the room the screens are laid out for, and at its
    // minimum size the banner's name and the list's heading are drawn whole at every step.
    void zoomScalesTheWholeInterface() {
        QQmlExpression expression(qmlContext(m_window), m_window, QStringLiteral("UiZoom"));
        auto *zoom = qobject_cast<UiZoom *>(expression.evaluate().value<QObject *>());
        QVERIFY(zoom);
        zoom->setRoom(4000, 4000, 720, 560);                    // a large screen: every step fits
        QQuickItem *content = item(QStringLiteral("homeView")); // a screen inside the zoomed interface
        QVERIFY(content);
        const auto drawnScale = [content] {
            return content->mapRectToScene(QRectF(0, 0, 100, 100)).width() / 100;
        };
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCOMPARE(zoom->percent(), 100);
        QTest::keyClick(m_window, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(zoom->percent(), 110);
        QTRY_COMPARE(drawnScale(), 1.1);
        QTRY_COMPARE(content->width(), m_window->width() / 1.1); // laid out for the room it has
        QCOMPARE(m_window->minimumWidth(), 792);
        QTest::keyClick(m_window, Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(zoom->percent(), 125);
        QCOMPARE(Preferences::global()->getInt(QStringLiteral("ui_zoom")), std::optional<qint64>(125));
        QTest::keyClick(m_window, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(zoom->percent(), 110);
        QTest::keyClick(m_window, Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(zoom->percent(), 100);
        for (int i = 0; i < 3; ++i)
            zoom->zoomOut();
        QCOMPARE(zoom->percent(), 80); // the smallest step

        // Every step, the window at its minimum size: the banner's name whole, in at most two lines.
        for (const int step : UiZoom::steps()) {
            while (zoom->percent() < step)
                zoom->zoomIn();
            QCOMPARE(zoom->percent(), step);
            m_window->resize(m_window->minimumSize());
            QTRY_COMPARE(m_window->size(), m_window->minimumSize());
            QTest::qWait(100);
            QQuickItem *title = item(QStringLiteral("bannerTitle"));
            QVERIFY(title);
            QVERIFY2(!title->property("truncated").toBool(), qPrintable(QString::number(step)));
            QVERIFY2(title->property("lineCount").toInt() <= 2, qPrintable(QString::number(step)));
            QVERIFY2(title->property("contentWidth").toReal() <= title->width() + 1,
                     qPrintable(QString::number(step)));
            // The list's heading is whole too, broken between its words where the pane is narrow.
            QQuickItem *heading = item(QStringLiteral("notifierHeading"));
            QVERIFY(heading);
            QVERIFY2(!heading->property("truncated").toBool(), qPrintable(QString::number(step)));
        }
        QCOMPARE(zoom->percent(), 200);
        zoom->zoomIn();
        QCOMPARE(zoom->percent(), 200); // the largest step

        // The next start reads it; a screen too small for a step's minimum window offers less.
        UiZoom restarted;
        QCOMPARE(restarted.percent(), 200);
        restarted.setRoom(1280, 1000, 720, 560);
        QCOMPARE(restarted.percent(), 175);
        zoom->reset();
        m_window->resize(1040, 800);
        QTRY_COMPARE(m_window->size(), QSize(1040, 800));
    }

    // Each page, the open feed and its header menu: every visible control has a name and a role a
    // screen reader announces.
    void everyControlHasAnAccessibleName() {
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        QTRY_VERIFY(notifier.internalChannelPages().rowCount() > 0);
        QStringList found;
        for (int page : {1, 2, 3, 0}) {
            home()->navigationBottomTapped(page);
            QTRY_COMPARE(home()->navBottomSelectedIndex(), page);
            QTest::qWait(300);
            found << accessibility::unnamedControls(m_window);
        }
        // A channel of his own, whatever the lists' order: the creator's controls (the members sheet's
        // remove buttons) are named too.
        const std::optional<qint64> me = SignInController::signedInUserId();
        std::optional<qint64> channel;
        for (const auto &entry : notifier.internalChannelPages().items())
            if (entry->creater == me)
                channel = entry->channelId;
        QVERIFY2(channel, "the demo person created an internal channel");
        notifier.tapChannel(*channel);
        QTRY_VERIFY(item(QStringLiteral("feedBack")));
        QTest::qWait(500);
        found << accessibility::unnamedControls(m_window);
        tap(QStringLiteral("feedMenuButton"));
        QTest::qWait(300);
        found << accessibility::unnamedControls(m_window);
        QTest::keyClick(m_window, Qt::Key_Escape);
        // The sheets of the feed and of the page, and a dialog.
        OverlayService &overlays = OverlayService::global();
        for (const QString &opener :
             {QStringLiteral("feedTitleButton"), QStringLiteral("pushNotifyButton"),
              QStringLiteral("createChannelButton"), QStringLiteral("settingSignOutCard")}) {
            if (opener == QLatin1String("settingSignOutCard")) {
                home()->navigationBottomTapped(3);
                QTRY_COMPARE(home()->navBottomSelectedIndex(), 3);
            }
            QTRY_VERIFY2(item(opener), qPrintable(opener));
            clickItem(m_window, item(opener));
            QTRY_COMPARE(overlays.entries().size(), 1);
            QTest::qWait(800); // the sheet's content loads
            found << accessibility::unnamedControls(m_window);
            overlays.closeTopmost();
            QTRY_COMPARE(overlays.entries().size(), 0);
        }
        home()->navigationBottomTapped(0);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 0);
        clickItem(m_window, item(QStringLiteral("feedBack")));
        QTRY_VERIFY(!notifier.activeChannelID());
        found.removeDuplicates();
        for (const QString &control : found)
            qWarning().noquote() << "No accessible name:" << control;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 controls without a name").arg(found.size())));
    }

    // The home screen with the keyboard alone: Tab reaches a followed channel, ringed, and Enter
    // opens it; the channel's members sheet opens from the keyboard and Escape closes it; Space on
    // the back button leaves the channel; Enter on the bell opens the alert page, whose rows Tab
    // reaches; the profile card and the sign-out dialog open from the keyboard and Escape closes
    // them. A press of the mouse draws no ring.
    void keyboardAlone() {
        using accessibility::showsFocusRing;
        using accessibility::tabUntil;
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        OverlayService &overlays = OverlayService::global();
        const auto named = [](const QString &name) {
            return [name](QQuickItem *focused) { return focused->objectName() == name; };
        };
        // One unread notice's alert, so the alert page has a row to reach.
        AlertBoxHive unread = unreadAlert(QStringLiteral("k1"), 2);
        unread.unreadCount = 1;
        unread.data->insert(QStringLiteral("title"), QStringLiteral("ข่าวทดสอบ"));
        QVERIFY(boxAlerts()->put(QStringLiteral("k1"), unread));
        home()->navigationBottomTapped(0);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 0);
        QTRY_VERIFY(notifier.internalChannelPages().rowCount() > 0);
        m_window->requestActivate();
        m_window->contentItem()->forceActiveFocus();

        QVERIFY(tabUntil(m_window, [](QQuickItem *focused) {
            return focused->objectName().startsWith(QLatin1String("channelRow:"));
        }));
        QQuickItem *row = m_window->activeFocusItem();
        QVERIFY(showsFocusRing(row));
        const qint64 channel = row->objectName().section(QLatin1Char(':'), 1).toLongLong();
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(notifier.activeChannelID(), std::optional<qint64>(channel));

        QVERIFY(tabUntil(m_window, named(QStringLiteral("feedTitleButton"))));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(overlays.entries().size(), 1);
        QTRY_VERIFY(item(QStringLiteral("memberSearch")));
        QTest::qWait(300); // the sheet's opening transition
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(overlays.entries().size(), 0);

        QVERIFY(tabUntil(m_window, named(QStringLiteral("feedBack"))));
        QVERIFY(showsFocusRing(m_window->activeFocusItem()));
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_VERIFY(!notifier.activeChannelID());

        QVERIFY(tabUntil(m_window, named(QStringLiteral("sideBarEntry2"))));
        QVERIFY(showsFocusRing(m_window->activeFocusItem()));
        QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 2);
        QVERIFY(tabUntil(m_window, [](QQuickItem *focused) {
            return focused->objectName().startsWith(QLatin1String("alert:"));
        }));
        QVERIFY(showsFocusRing(m_window->activeFocusItem()));

        QVERIFY(tabUntil(m_window, named(QStringLiteral("sideBarAvatar"))));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(item(QStringLiteral("profileCard")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("profileCard")));

        QVERIFY(tabUntil(m_window, named(QStringLiteral("sideBarEntry3"))));
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 3);
        QVERIFY(tabUntil(m_window, named(QStringLiteral("settingSignOutCard"))));
        QVERIFY(showsFocusRing(m_window->activeFocusItem()));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(overlays.dialogOpen());
        QTest::qWait(300);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!overlays.dialogOpen());
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home")); // still signed in

        // The mouse moves the focus too, without a ring.
        tap(QStringLiteral("sideBarEntry0"));
        QTRY_COMPARE(home()->navBottomSelectedIndex(), 0);
        QVERIFY(!showsFocusRing(item(QStringLiteral("sideBarEntry0"))));
    }

    // Both followed lists fail alike: one error dialog, not one per call, and while it is open the
    // window draws nothing (no loading animation runs behind the barrier).
    void failedLoadsShowOneDialogAndTheWindowRests() {
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/subscribes")},
                                      {QStringLiteral("status"), 503},
                                      {QStringLiteral("count"), 2}})
                     .status,
                 200);
        OverlayService &overlays = OverlayService::global();
        Registry::global().find<NotifierController>()->refreshBoth();
        QTRY_VERIFY_WITH_TIMEOUT(overlays.dialogOpen(), 5000);
        QTest::qWait(1500); // the second failure's dialog would be open by now
        int dialogs = 0;
        for (const QVariantMap &entry : overlays.entries())
            dialogs += entry.value(QStringLiteral("name")) == QLatin1String("ApiErrorDialog") ? 1 : 0;
        QCOMPARE(dialogs, 1);

        QTest::qWait(500); // the dialog's opening transition ends
        int frames = 0;
        const auto counter = connect(m_window, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        QTest::qWait(1000);
        disconnect(counter);
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));

        overlays.closeTopmost();
        QTRY_VERIFY(!overlays.dialogOpen());
        Registry::global().find<NotifierController>()->refreshBoth();
    }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
