#include "core/preferences.h"
#include "core/registry.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/notifications/show_notification.h"

#include "core/app_config.h"
#include "services/http/endpoint.h"

#include "../common/desktop_session.h"
#include "../common/test_backend.h"
#include "../common/test_support.h"

#include <QTemporaryDir>
#include <QTest>

// Toasts as a real notification server (dunst on a private session bus) receives them.
class TestToasts : public QObject {
    Q_OBJECT
    std::unique_ptr<DesktopSession> m_session;
    QTemporaryDir m_dir;

    void show(const QString &title, const QString &body, std::optional<qint64> channel,
              std::optional<qint64> type, bool isAlert = false) {
        showNotification(title, body, QStringLiteral("TEXT"), channel, type, std::nullopt, isAlert);
    }

    QByteArray displayed() const {
        return m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed();
    }

    /// Shows one toast on an empty screen and clicks it, as a person would. dunst 1.9 performs only
    /// the first action a server is asked for, so each click test runs in a process of its own
    /// (see tests/CMakeLists.txt).
    void clickOnlyToast(const std::function<void()> &showIt) {
        m_session->ctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("0"), 5000);
        showIt();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
        QTest::qWait(300); // on screen, not just queued
        m_session->ctl({QStringLiteral("action")});
    }

private Q_SLOTS:
    void initTestCase() {
        m_session = std::make_unique<DesktopSession>();
        if (!m_session->start())
            QSKIP("Xvfb, dbus-daemon or dunst could not be started");
        // The client's session bus is the private one (read on the first D-Bus use).
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_session->busAddress().toUtf8());
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
    }
    void init() { m_session->ctl({QStringLiteral("close-all")}); }

    void titleAndCleanBodyArrive() {
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("ประกาศด่วน"), QStringLiteral("# หัวข้อ\n**ประชุม** วันที่ 2024-05-01"), 5, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        const QStringList fields = m_session->toasts().last().split(QLatin1Char('\t'));
        QCOMPARE(fields.value(0), QStringLiteral("OVU Notification Services"));
        QCOMPARE(fields.value(1), QStringLiteral("ประกาศด่วน"));
        QCOMPARE(fields.value(2), QStringLiteral("หัวข้อ ประชุม  วันที่ 20240501"));
        QVERIFY2(fields.value(3).endsWith(QLatin1String("AppIcon.png.png")) && QFile::exists(fields.value(3)),
                 qPrintable(fields.value(3)));
    }

    void imageNoticeShowsItsPicture() {
        TestBackend backend;
        const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2000, 'p');
        backend.on(QStringLiteral("/api/v1/upload-images/ward-3/plan.png"), [&](const QHttpServerRequest &) {
            return TestBackend::Reply{200, picture, "image/png"};
        });
        AppConfig config = exampleConfig();
        config.backendScheme = QStringLiteral("http");
        config.backendPort = backend.port();
        AppConfig::setGlobal(config);
        Registry::global().put(new Endpoint());

        const qsizetype before = m_session->toasts().size();
        showNotification(QStringLiteral("แผนผัง"), QStringLiteral("รูป"), QStringLiteral("IMAGE"), 11, 1,
                         QStringLiteral("ward-3/plan.png"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        // dunst shows the picture in place of the icon: the file it got holds the served bytes.
        const QString shown = m_session->toasts().last().split(QLatin1Char('\t')).value(3);
        QVERIFY2(shown.endsWith(QLatin1String(".png")) && !shown.endsWith(QLatin1String("AppIcon.png.png")),
                 qPrintable(shown));
        QFile file(shown);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), picture);
        Registry::global().clear();
    }

    void oneToastPerChannel() {
        show(QStringLiteral("a"), QStringLiteral("first"), 9, 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed(), QByteArray("1"),
            5000);
        show(QStringLiteral("a"), QStringLiteral("second"), 9, 1);
        show(QStringLiteral("b"), QStringLiteral("other channel"), 10, 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed(), QByteArray("2"),
            5000);
        // Opening a channel removes its toasts.
        removeNotificationGroup(QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
    }

    void switchedOffSendsNothing() {
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), false);
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("hidden"), QStringLiteral("body"), 5, 1);
        QTest::qWait(700);
        QCOMPARE(m_session->toasts().size(), before);
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), true);
    }

    void clickOpensTheChannel() {
        Registry &registry = Registry::global();
        registry.lazyPut<NotifierController>();
        auto entry = std::make_shared<Subscribe>();
        entry->channelId = 6;
        entry->channelTypeId = 1;
        registry.find<NotifierController>()->publicChannelPages().setItemList({entry});
        clickOnlyToast([this] { show(QStringLiteral("ข่าว"), QStringLiteral("body"), 6, 1); });
        QVERIFY(QTest::qWaitFor([&] { return registry.find<NotifierController>()->activeChannelID() == 6; },
                                5000));
        QCOMPARE(entry->unreadCount, 0);
        registry.clear();
    }

    void clickOpensTheAlertPage() {
        Registry &registry = Registry::global();
        registry.lazyPut<HomeController>();
        clickOnlyToast([this] { show(QStringLiteral("คำเชิญเข้ากลุ่ม"), QStringLiteral("invite"), 0, 2, true); });
        QVERIFY(QTest::qWaitFor(
            [&] { return registry.find<HomeController>()->navBottomSelectedIndex() == 2; }, 5000));
        registry.clear();
    }
};

QTEST_GUILESS_MAIN(TestToasts)
#include "tst_toasts.moc"
