#include "startup.h"

#include "core/app_config.h"
#include "core/cipher.h"
#include "core/log_file.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "data/google_user_model.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "modules/sign_in/controllers/sign_out.h"
#include "realtime/realtime.h"
#include "routes/app_routes.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/channel_link.h"
#include "services/desktop/color_scheme.h"
#include "services/desktop/termination_signals.h"
#include "services/desktop/windows_setup.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/http/network_settings.h"
#include "services/updater/updater_controller.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <qt_windows.h>
#endif

StoredSession StoredSession::read(const Preferences &preferences) {
    return {preferences.getString(QLatin1String(Preferences::kUser)),
            preferences.getString(QLatin1String(Preferences::kJwt))};
}

namespace {

/// Decrypts and checks the stored record; throws on any fault.
GoogleUser decodeUser(const QString &stored) {
    const QString plain = decryptMyData(stored);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(plain.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("the stored user record is not JSON");
    if (!doc.isObject())
        throw std::runtime_error("the stored user record is not a JSON object");
    return GoogleUser::fromJson(doc.object());
}

} // namespace

void restoreSession(const StoredSession &stored, SignInController &signIn, Endpoint &endpoint,
                    Preferences &preferences) {
    if (!stored.user || stored.user->isEmpty())
        return;
    // The stored text is the encrypted session: whoever has the deployment key reads the token from
    // it, so the log only says that it is there.
    qCInfo(lcMain).noquote() << "User data: stored record present";

    // Everything is read and checked before anything starts: a session that cannot be restored leaves
    // no broker client with that user's topics and stores nothing for that user.
    GoogleUser user;
    QString jwt;
    try {
        user = decodeUser(*stored.user);
        if (!user.googleUserId)
            throw std::runtime_error("the stored user record has no googleUserId");
        jwt = stored.jwt ? decryptMyData(*stored.jwt) : QString();
    } catch (const std::exception &e) {
        qCWarning(lcMain).noquote() << "The stored session cannot be restored:" << e.what();
        signIn.setUser(std::nullopt);
        return;
    }
    signIn.setupMQTT(preferences);
    const qint64 userId = *user.googleUserId;
    signIn.setUser(std::move(user));
    if (!preferences.setInt(QLatin1String(Preferences::kUserId), userId))
        qCWarning(lcMain) << "Could not store the restored user's id";
    endpoint.setJwt(jwt);
}

QString chooseFirstRoute(const SignInController &signIn) {
    return signIn.isSignedIn() ? QStringLiteral("/home") : QStringLiteral("/sign-in");
}

namespace {
OvuWindowCreatedHook windowCreatedHook = nullptr;

#ifdef Q_OS_WIN
/// The system's colours changed: the host applies its title-bar theme again.
class ColorisationWatcher final : public QAbstractNativeEventFilter {
public:
    explicit ColorisationWatcher(QWindow *window)
        : m_window(window) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        constexpr unsigned kDwmColorizationChanged = 0x0320;
        if (eventType == "windows_generic_MSG" && windowCreatedHook && m_window &&
            static_cast<const MSG *>(message)->message == kDwmColorizationChanged)
            windowCreatedHook(reinterpret_cast<void *>(m_window->winId()));
        return false;
    }

private:
    QPointer<QWindow> m_window;
};
#endif
} // namespace

void ovuSetWindowCreatedHook(OvuWindowCreatedHook hook) {
    windowCreatedHook = hook;
}

int ovuAppMain(int argc, char *argv[]) {
    // 1. The toolkit first, so platform services can be called before the first screen exists.
    // The bundled Thai font reaches every part of the process, and the sign-in browser program
    // through the environment it inherits.
    useBundledFontsEverywhere(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                  .filePath(QStringLiteral("ovu_notification_services")));
    QApplication app(argc, argv);
    // Breaking lines of Thai needs a dictionary that takes a few milliseconds to read; it is read
    // beside the start, which lays out no text before the first screen is prepared. The libraries of
    // the toolkit's QML modules load beside it too.
    StartPreload beside;
    beside.start();
    QApplication::setOrganizationName(QStringLiteral("OVU"));
    QApplication::setOrganizationDomain(QStringLiteral("com.ovu"));
    QApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    QApplication::setApplicationDisplayName(QStringLiteral("OVU Notification Services"));
    QApplication::setApplicationVersion(QStringLiteral(OVU_VERSION));
    // The desktop entry's name (the Wayland app id) and its icon from the theme, ours otherwise.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ovu.NotificationServices"));
    // The screens compile on the engine's loader thread while the start goes on here: the main
    // window's now, the first route's once it is chosen. Their compiling takes longer than the rest
    // of the start, so it begins as soon as the application has its names (the engine's picture
    // cache is named by them), before the configuration is read: compiling reads none of it. A
    // second start that hands over below, or a configuration that cannot be read, only stops it.
    QQmlApplicationEngine engine;
    configureQmlEngine(engine);
    ScreenPreload preload;
    preload.start(engine, mainWindowUrl());
    // The loader thread stops at each QML module until this thread has set up its plug-in: the
    // steps below let it go on between them.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("com.ovu.NotificationServices"),
                                                    QIcon(QStringLiteral(":/assets/images/AppIcon.svg"))));
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    // A log-out or shutdown ends the client as "Exit App" does, not in the middle of a write.
    endOnTerminationSignals();
    // The same lines go into a rotated file that a user can send to IT.
    if (!logFile::install(logFile::defaultFolder()))
        std::fprintf(stderr, "The log file cannot be written in %s\n", qPrintable(logFile::defaultFolder()));

    AppConfig config;
    try {
        config = AppConfig::load(AppConfig::locate(QApplication::arguments()));
    } catch (const ConfigError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    AppConfig::setGlobal(config);
    applyNetworkSettings(config);
    SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
    qCInfo(lcConfig).noquote() << "Configuration from" << config.sourcePath;
    ScreenPreload::serve();

    // 6. Long-lived backend services; broker messages and toast clicks reach the features.
    realtime::install();
    Registry &registry = Registry::global();
    registry.put(new Endpoint());
    registry.put(new BaseServiceApi());
    ScreenPreload::serve();

    // 7. The preferences.
    Preferences::setGlobal(std::make_unique<Preferences>(Preferences::defaultFilePath()));
    Preferences &preferences = *Preferences::global();

    // 8-10. Sign-in objects and the updater.
    SignInBinding::dependencies();
    registry.put(new UpdaterController());
    SignInController &signIn = *registry.find<SignInController>();
    ScreenPreload::serve();

    // 11-12. The stored session texts and the package information.
    StoredSession stored = StoredSession::read(preferences);
    signIn.setVersion(QStringLiteral(OVU_VERSION), QStringLiteral(OVU_BUILD_NUMBER));
    registry.find<UpdaterController>()->setRunningVersion(signIn.version(), signIn.buildNumber());

    // 13. Desktop integration; a second instance hands over and ends here.
    if (!setupWindowsFeatures())
        return 0;
    ScreenPreload::serve();

    // 2-4. The alert store, in the user's documents folder: opened by the one instance only, so a
    // second start never touches the running instance's store.
    if (!ensureBoxAlertInitialized(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)))
        qCCritical(lcMain) << "The alert store is not available: alerts are shown but not kept";
    // The alerts the store holds back for a moment are written before the end, however it comes.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { closeBoxAlerts(); });
    ScreenPreload::serve();

    // A sign-out that a kill or a power cut interrupted is finished first: nothing of that session
    // is restored, whatever of it is still on disk.
    if (signOut::isPending()) {
        stored = {};
        if (const QStringList failed = signOut::finishPending(); !failed.isEmpty())
            qCCritical(lcMain).noquote()
                << "The interrupted sign-out could not be finished:" << failed.join(QStringLiteral(", "));
    }

    // The desktop's light or dark appearance is asked for now: the answer comes while the screens load.
    SystemColorScheme::instance();
    ScreenPreload::serve();

    // 14-15. Session restore and the first route.
    restoreSession(stored, signIn, *registry.find<Endpoint>(), preferences);
    ScreenPreload::serve();
    const QString firstRoute = chooseFirstRoute(signIn);
    qCInfo(lcMain).noquote() << "First route:" << firstRoute;

    // 16. The application root.
    Router &router = Router::global();
    router.setRoutes(appRoutes());
    router.start(firstRoute);
    preload.start(engine, router.currentView());
    ScreenPreload::serve();

    // What the first screen needs besides its types, meanwhile.
    loadAppFonts();
    ScreenPreload::serve();
    beside.waitForThaiLineBreaking();
    prepareTextAndIcons();
    engine.load(mainWindowUrl());
    preload.release();
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        qCCritical(lcMain) << "The main window could not be created";
        return 1;
    }
    registry.setFrameWindow(window);
    if (windowCreatedHook)
        windowCreatedHook(reinterpret_cast<void *>(window->winId()));
#ifdef Q_OS_WIN
    ColorisationWatcher colorisation(window);
    app.installNativeEventFilter(&colorisation);
#endif
    showWhenReady(window);
    // A start from a channel link (the client was not running) opens it once the screens are there.
    QTimer::singleShot(0, window, [] { openChannelLinks(QCoreApplication::arguments().mid(1)); });
    // One line when the first frame is on screen, with the screen it shows: a start's length as
    // seen from outside (the start benchmark waits for it).
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] { qCInfo(lcMain).noquote() << "First frame:" << Router::global().currentRoute(); },
        Qt::SingleShotConnection);

    return QApplication::exec();
}
