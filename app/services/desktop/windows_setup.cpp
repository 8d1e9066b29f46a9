#include "windows_setup.h"

#include "channel_link.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "launch_at_login.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"
#include "single_instance.h"
#include "tray_service.h"
#include "window_residency.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {
QPointer<QQuickWindow> &mainWindow() {
    static QPointer<QQuickWindow> window;
    return window;
}
} // namespace

bool setupWindowsFeatures() {
    // 2-3. Launch at log-in, on every start.
    // A client started with a configuration named on its command line or in OVU_CONFIG starts at
    // log-in with the same file (without it, it would find none there and end).
    const QString appName = QCoreApplication::applicationName();
    QStringList arguments;
    if (const std::optional<QString> config = AppConfig::explicitPath(QCoreApplication::arguments()))
        arguments << QStringLiteral("--config") << *config;
    if (!enableLaunchAtLogin(appName, QCoreApplication::applicationFilePath(), arguments))
        qCWarning(lcDesktop) << "Launch at log-in could not be set up";
    if (!registerChannelLinkScheme(QCoreApplication::applicationFilePath(), arguments))
        qCWarning(lcDesktop) << "Channel links could not be registered";

    // A resident client: closing its last visible window (the sign-in browser while the main window
    // is in the tray) never ends it; only "Exit App" or the end of the session does.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // 4. One instance per user: a later start hands over its arguments and ends here.
    auto *instance = new SingleInstance(QCoreApplication::instance());
    if (!instance->claim(QCoreApplication::arguments().mid(1)))
        return false;
    QObject::connect(instance, &SingleInstance::argumentsReceived, instance,
                     [](const QStringList &arguments) {
                         std::printf("%s\n", qPrintable(arguments.join(QStringLiteral(", "))));
                         std::fflush(stdout);
                         qCInfo(lcDesktop) << "A later start handed over; the window comes to the front";
                         bringWindowToFront(mainWindow());
                         openChannelLinks(arguments);
                     });

    // 5. Notifications need no registration here: the desktop's notification service takes them as
    // they come (the Windows build shows them through the tray icon).
    // 6-7. The tray icon and its menu.
    TrayService::global().setup();
    // The icon turns grey while the notice server is out of reach and the client waits to reconnect.
    QObject::connect(&stompForegroundClient(), &StompClient::stateChanged, &TrayService::global(),
                     [](StompClient::State state) {
                         TrayService::global().setConnected(state != StompClient::State::Waiting);
                     });
    return true;
}

void showWhenReady(QQuickWindow *window) {
    mainWindow() = window;
    // 8. Closing hides: the close request goes to the listeners.
    TrayService::global().preventClose(window);
    // Hidden to the tray, the window gives back what only drawing needs.
    new WindowResidency(window, window);
    // 9. The window options once the window is ready, then show it in front.
    QTimer::singleShot(0, window, [window] {
        window->setFlag(Qt::FramelessWindowHint, true); // the screens draw their own title bar
        if (window->visibility() == QWindow::FullScreen || window->visibility() == QWindow::Maximized ||
            window->visibility() == QWindow::Minimized)
            window->showNormal();
        window->resize(1040, 800);
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            window->setScreen(screen);
            const QRect area = screen->availableGeometry();
            window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->setColor(Qt::black);
        window->setFlag(Qt::WindowStaysOnTopHint, false);
        bringWindowToFront(window);
    });
}
