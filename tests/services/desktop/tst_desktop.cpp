// The resident desktop behaviour on a private X server with a real system tray (trayer).
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "routes/app_routes.h"
#include "services/desktop/launch_at_login.h"
#include "services/desktop/single_instance.h"
#include "services/desktop/tray_service.h"
#include "services/desktop/window_residency.h"
#include "services/desktop/windows_setup.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/notifications/toast_sink.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"

#include "../../common/notifier_access.h"
#include "../../common/test_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {
const QString kExampleConfig =
    QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json");
}

class TestDesktop : public QObject {
    Q_OBJECT
    QTemporaryDir m_files;
    QProcess m_trayHost;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    QProcessEnvironment hostEnvironment(const QTemporaryDir &home) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("OVU_CONFIG"));
        return env;
    }

private Q_SLOTS:
    void initTestCase() {
        // This process sets up the desktop as the client does: its autostart entry and instance
        // socket go to a folder of the test's own.
        QVERIFY(m_files.isValid());
        qputenv("XDG_CONFIG_HOME", m_files.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_files.path().toUtf8());
        // A tray host on this display, as a desktop panel would be.
        m_trayHost.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
        QVERIFY(m_trayHost.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);

        const AppConfig config = exampleConfig();
        AppConfig::setGlobal(config);
        SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
        Registry &registry = Registry::global();
        registry.put(new Endpoint());
        registry.put(new BaseServiceApi());
        SignInBinding::dependencies();   // the sign-in controller listens to the tray and the window
        QVERIFY(setupWindowsFeatures()); // the tray, and its view of the broker connection
        Router::global().setRoutes(appRoutes());
        Router::global().start(QStringLiteral("/sign-in"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*m_engine);
        m_engine->load(mainWindowUrl());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        registry.setFrameWindow(m_window);
        showWhenReady(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        m_engine.reset();
        m_trayHost.terminate();
        m_trayHost.waitForFinished(3000);
    }

    void windowOptions() {
        QTRY_COMPARE(m_window->size(), QSize(1040, 800));
        QVERIFY(m_window->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!m_window->flags().testFlag(Qt::WindowStaysOnTopHint));
        const QRect area = m_window->screen()->availableGeometry();
        QVERIFY(qAbs(m_window->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(m_window->geometry().center().y() - area.center().y()) <= 1);
        QVERIFY(TrayService::global().icon()->isVisible());
    }

    void trayMenu() {
        const QList<QAction *> actions = TrayService::global().menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Show Window"));
        QVERIFY(actions.at(1)->isSeparator());
        QVERIFY(!actions.at(1)->isEnabled());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Exit App"));
    }

    void closingHidesAndTheTrayBringsItBack() {
        Router::global().offNamed(QStringLiteral("/home"));
        QTRY_COMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        m_window->close(); // the title bar's close button does the same
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_engine->rootObjects().contains(m_window)); // hidden, not gone
        // A click on the icon shows it again, on the same page.
        Q_EMIT TrayService::global().icon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(m_window->isVisible());
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        // "Show Window" from the menu likewise.
        TrayService::global().menu()->actions().at(0)->trigger();
        QTRY_VERIFY(m_window->isVisible());
    }

    // Hidden, the window gives back its scene graph and graphics context (the render thread drops
    // them) and the heap and file pages; shown again, they are built anew and the window draws.
    void hiddenTheWindowGivesBackItsGraphics() {
        auto *residency = m_window->findChild<WindowResidency *>();
        QVERIFY(residency);
        QVERIFY(!m_window->isPersistentGraphics());
        QVERIFY(!m_window->isPersistentSceneGraph());
        std::atomic<int> invalidated = 0;
        std::atomic<int> initialized = 0;
        const auto counting = [](std::atomic<int> &counter) { return [&counter] { ++counter; }; };
        const QMetaObject::Connection a = connect(m_window, &QQuickWindow::sceneGraphInvalidated, this,
                                                  counting(invalidated), Qt::DirectConnection);
        const QMetaObject::Connection b = connect(m_window, &QQuickWindow::sceneGraphInitialized, this,
                                                  counting(initialized), Qt::DirectConnection);
        residency->setReleaseAfterMs(200);
        QSignalSpy released(residency, &WindowResidency::released);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        QTRY_COMPARE(invalidated.load(), 1);
        QTRY_COMPARE(released.size(), 1);
        QVERIFY(pageOutCleanFileMappings() > 0); // the system takes the request here

        bool framed = false;
        const QMetaObject::Connection c =
            connect(m_window, &QQuickWindow::frameSwapped, this, [&] { framed = true; });
        TrayService::global().menu()->actions().at(0)->trigger(); // "Show Window"
        QTRY_VERIFY(m_window->isVisible());
        QTRY_COMPARE(initialized.load(), 1);
        QTRY_VERIFY(framed);
        const QImage drawn = m_window->grabWindow();
        QVERIFY(!drawn.isNull());
        QSet<QRgb> colours; // the screen drawn again, not a blank window
        for (int y = 0; y < drawn.height(); y += 16)
            for (int x = 0; x < drawn.width(); x += 16)
                colours.insert(drawn.pixel(x, y));
        QVERIFY2(colours.size() >= 3, qPrintable(QString::number(colours.size())));
        // A hide and show within the delay gives back nothing.
        residency->setReleaseAfterMs(1000);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        TrayService::global().menu()->actions().at(0)->trigger();
        QTRY_VERIFY(m_window->isVisible());
        QTest::qWait(1300);
        QCOMPARE(released.size(), 1);
        residency->setReleaseAfterMs(WindowResidency::kReleaseAfterMs);
        disconnect(a);
        disconnect(b);
        disconnect(c);
    }

    // The first close to the tray says, once per user, that the client goes on there and how to end
    // it; a restart remembers it, a sign-out (the preferences emptied) forgets it.
    void theFirstCloseToTheTrayIsExplainedOnce() {
        struct Recording final : ToastSink {
            QList<Toast> shown;
            void show(Toast toast) override { shown.append(std::move(toast)); }
            void removeGroup(const QString &) override {}
            void closeAll() override {}
        } sink;
        ToastSink::setGlobal(&sink);
        const QString file = m_files.filePath(QStringLiteral("hint-prefs.json"));
        Preferences::setGlobal(std::make_unique<Preferences>(file));
        const auto closeAndShow = [this] {
            m_window->close();
            QTRY_VERIFY(!m_window->isVisible());
            TrayService::global().menu()->actions().at(0)->trigger();
            QTRY_VERIFY(m_window->isVisible());
        };
        closeAndShow();
        closeAndShow();
        QCOMPARE(sink.shown.size(), 1);
        QCOMPARE(sink.shown.constFirst().title, QStringLiteral("OVU Notification Services ยังทำงานอยู่"));
        QVERIFY(sink.shown.constFirst().body.contains(QStringLiteral("\"Exit App\"")));
        Preferences::setGlobal(std::make_unique<Preferences>(file)); // the next start
        closeAndShow();
        QCOMPARE(sink.shown.size(), 1);
        QVERIFY(Preferences::global()->clear()); // signed out: the next user is told once too
        closeAndShow();
        QCOMPARE(sink.shown.size(), 2);
        Preferences::setGlobal(nullptr);
        ToastSink::setGlobal(nullptr);
    }

    // Beyond the tray's menu: the unread total as a badge and a grey icon while disconnected.
    void trayShowsUnreadAndConnection() {
        TrayService &tray = TrayService::global();
        const qint64 plainIcon = tray.icon()->icon().pixmap(64).cacheKey();
        {
            NotifierController notifier;
            auto entry = [](qint64 unread) {
                auto s = std::make_shared<Subscribe>();
                s->unreadCount = unread;
                return s;
            };
            NotifierControllerTestAccess::publicList(notifier).setItemList({entry(2), entry(0)});
            NotifierControllerTestAccess::internalList(notifier).setItemList({entry(3)});
            QCOMPARE(tray.unreadCount(), 5);
            QVERIFY(tray.icon()->toolTip().contains(QStringLiteral("ยังไม่ได้อ่าน 5 รายการ")));
            // The picture is redrawn once the burst of changes is over.
            QTRY_VERIFY(tray.icon()->icon().pixmap(64).cacheKey() != plainIcon);
        }
        QCOMPARE(tray.unreadCount(), 0); // signed out: no count

        // The broker client waits to reconnect (nothing listens at the example's address).
        QTRY_VERIFY(tray.isConnected());
        stompWebSocketActivateForeground(QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!tray.isConnected(), 10000);
        QVERIFY(tray.icon()->toolTip().contains(QStringLiteral("ขาดการเชื่อมต่อ")));
        stompWebSocketDeactivateForeground();
        QTRY_VERIFY(tray.isConnected());
        while (OverlayService::global().count() > 0)
            OverlayService::global().closeTopmost();
    }

    // The sign-in browser is the only window while the main one is in the tray: closing it leaves the
    // client running.
    void closingTheLastVisibleWindowKeepsRunning() {
        m_window->hide();
        QWidget browser;
        browser.resize(300, 200);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The application's own loop (only that one ends by itself when its last window closes).
        QTimer::singleShot(0, &browser, &QWidget::close);
        QTimer::singleShot(500, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QApplication::exec(), 7); // nothing else asked the application to end
        bringWindowToFront(m_window);
        QTRY_VERIFY(m_window->isVisible());
    }

    void exitAppEndsTheEventLoop() {
        QEventLoop loop;
        QTimer::singleShot(0, this, [] { TrayService::global().menu()->actions().at(2)->trigger(); });
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(7); });
        QCOMPARE(loop.exec(), 0); // the application's exit request ended the loop at once
    }

    void secondStartHandsOverAndEnds() {
        QTemporaryDir home;
        QProcess first;
        first.setProcessEnvironment(hostEnvironment(home));
        first.setProcessChannelMode(QProcess::MergedChannels);
        // Named relative to where it was started: the start at log-in gets the absolute path.
        first.setWorkingDirectory(QStringLiteral(OVU_SOURCE_DIR));
        first.start(
            QStringLiteral(OVU_HOST_EXECUTABLE),
            {QStringLiteral("--config"), QStringLiteral("config/ovu_notification_services.example.json")});
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAll()).contains("First route:"), 20000);

        QProcess second;
        second.setProcessEnvironment(hostEnvironment(home));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(OVU_HOST_EXECUTABLE),
                     {QStringLiteral("--config"), kExampleConfig, QStringLiteral("--from-second")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        const QByteArray secondOutput = second.readAll();
        QVERIFY2(!secondOutput.contains("First route:"), secondOutput.constData()); // ended before restoring
        // ... and before opening the alert store that the first instance writes.
        QVERIFY2(!secondOutput.contains("Alert box opened"), secondOutput.constData());
        // The first prints what it was handed, joined with ", ", and stays the one instance.
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAll()).contains("--from-second"), 10000);
        QVERIFY2(output.contains(QStringLiteral("--config, %1, --from-second").arg(kExampleConfig).toUtf8()),
                 output.constData());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(output.count("First route:"), 1);

        // Launch at log-in: the autostart entry names the running program and its configuration.
        QFile entry(home.filePath(QStringLiteral("config/autostart/ovu_notification_services.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY2(text.contains("Exec=\"" +
                               QFileInfo(QStringLiteral(OVU_HOST_EXECUTABLE)).canonicalFilePath().toUtf8() +
                               "\" \"--config\" \"" + kExampleConfig.toUtf8() + "\"\n"),
                 text.constData());
        first.terminate();
        first.waitForFinished(5000);
    }

    // Two starts at the same moment: one is the instance, the other hands over to it and ends.
    void simultaneousStartsLeaveOneInstance() {
        QTemporaryDir home;
        QProcessEnvironment env = hostEnvironment(home);
        env.insert(QStringLiteral("OVU_CONFIG"), kExampleConfig);
        std::array<QProcess, 2> starts;
        for (QProcess &p : starts) {
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
        }
        for (QProcess &p : starts)
            p.start(QStringLiteral(OVU_HOST_EXECUTABLE), {QStringLiteral("--twin")});
        QTRY_VERIFY_WITH_TIMEOUT(
            starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning, 30000);
        QProcess &ended = starts[0].state() == QProcess::NotRunning ? starts[0] : starts[1];
        QProcess &running = &ended == &starts[0] ? starts[1] : starts[0];
        QCOMPARE(ended.exitCode(), 0);
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += running.readAll()).contains("--twin"), 20000); // handed over
        QCOMPARE(running.state(), QProcess::Running);
        QVERIFY(!ended.readAll().contains("First route:"));
        // Started with OVU_CONFIG, the entry for log-in names the same file.
        QFile entry(home.filePath(QStringLiteral("config/autostart/ovu_notification_services.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\"--config\" \"" + kExampleConfig.toUtf8() + '"'));
        running.terminate();
        running.waitForFinished(5000);
    }

    // The instance socket and its lock are only ever in a folder of this user's alone: a runtime
    // folder another user made first (with XDG_RUNTIME_DIR unset its name is guessable) is never
    // talked to, and neither is the shared temporary folder.
    void theInstanceSocketIsInAFolderOfTheUsersAlone_data() {
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: "other" another user's, "open" 0777,
                                              // "unset" with another user's runtime-<name> in TMPDIR
        QTest::newRow("another user's runtime folder") << "other";
        QTest::newRow("a runtime folder open to all") << "open";
        QTest::newRow("unset, another user's folder at the guessable name") << "unset";
    }
    void theInstanceSocketIsInAFolderOfTheUsersAlone() {
        QFETCH(QString, runtime);
        if (::geteuid() != 0 && runtime != QLatin1String("open"))
            QSKIP("making a folder another user's needs root (CI runs as root)");
        QTemporaryDir dir;
        const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME")};
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", saved[0]);
            qputenv("TMPDIR", saved[1]);
            qputenv("XDG_CACHE_HOME", saved[2]);
        });
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        QString foreign = dir.filePath(QStringLiteral("runtime"));
        if (runtime == QLatin1String("unset")) {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", dir.path().toUtf8());
            foreign = dir.filePath(QStringLiteral("runtime-") +
                                   qEnvironmentVariable("USER", QStringLiteral("root")));
        } else {
            qputenv("XDG_RUNTIME_DIR", foreign.toUtf8());
        }
        QVERIFY(QDir().mkpath(foreign));
        if (runtime == QLatin1String("open")) {
            QVERIFY(::chmod(QFile::encodeName(foreign).constData(), 0777) == 0);
        } else {
            QVERIFY(::chmod(QFile::encodeName(foreign).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0); // nobody's
        }
        const QString name = SingleInstance::serverName();
        QVERIFY(!name.isEmpty());
        const QString folder = QFileInfo(name).absolutePath();
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 077, 0u);
        if (runtime != QLatin1String("open"))
            QVERIFY2(!name.startsWith(foreign), qPrintable(name));
        QVERIFY2(QFileInfo(folder).canonicalFilePath() != QFileInfo(QDir::tempPath()).canonicalFilePath(),
                 qPrintable(name));
        QCOMPARE(SingleInstance::lockFilePath(), name + QStringLiteral(".lock"));
    }

    void autostartEntryQuotesThePath() {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        QVERIFY(enableLaunchAtLogin(QStringLiteral("demo"), QStringLiteral("/opt/my apps/$bin/ovu \"x\"")));
        QFile entry(launchAtLoginLocation(QStringLiteral("demo")));
        QVERIFY(entry.fileName().startsWith(home.path()));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY2(entry.readAll().contains("Exec=\"/opt/my apps/\\$bin/ovu \\\"x\\\"\""),
                 "quoted and escaped");
        entry.close();
        // A later start with the same program leaves the entry in place; one from another place
        // writes it anew.
        const auto fileId = [&entry] {
            struct stat status {};
            return ::stat(QFile::encodeName(entry.fileName()).constData(), &status) == 0 ? status.st_ino
                                                                                         : ino_t(0);
        };
        const ino_t first = fileId();
        QVERIFY(enableLaunchAtLogin(QStringLiteral("demo"), QStringLiteral("/opt/my apps/$bin/ovu \"x\"")));
        QCOMPARE(fileId(), first);
        QVERIFY(enableLaunchAtLogin(QStringLiteral("demo"), QStringLiteral("/usr/bin/ovu")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("Exec=\"/usr/bin/ovu\"\n"));
    }
};

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
