// Sign-in with Provider ID against the reference backend's identity stand-ins, in the real sign-in
// window (Qt WebEngine under Xvfb).
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/log_file.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/provider_sign_in_controller.h"
#include "modules/sign_in/controllers/sign_in_browser.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "routes/app_routes.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"

#include "../../common/dev_backend.h"
#include "../../common/log_capture.h"
#include "../../common/quick_helpers.h"
#include "../../common/test_backend.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QWidget>

namespace {

QString prefsFile(const QString &dataHome) {
    return dataHome + QStringLiteral("/OVU/ovu_notification_services/shared_preferences.json");
}

/// The share of @p window's pixels on the screen (as the X server holds them, not as the scene graph
/// would draw them into an image) that are black.
double blackShare(QQuickWindow *window) {
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    if (shot.isNull())
        return 1.0;
    qint64 black = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4) {
            ++all;
            black += qGray(shot.pixel(x, y)) < 16 ? 1 : 0;
        }
    }
    return all ? double(black) / double(all) : 1.0;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT
    DevBackend m_backend;
    QTemporaryDir m_home;
    QString m_configPath;
    SignInController *m_signIn = nullptr;

    QString dataHome() const { return m_home.filePath(QStringLiteral("data")); }

    /// The texts of the snackbars open now.
    QStringList snackbars() const {
        QStringList out;
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("kind")) == QLatin1String("snackbar"))
                out << e.value(QStringLiteral("properties"))
                               .toMap()
                               .value(QStringLiteral("title"))
                               .toString() +
                           QStringLiteral(": ") +
                           e.value(QStringLiteral("properties"))
                               .toMap()
                               .value(QStringLiteral("message"))
                               .toString();
        return out;
    }
    void closeOverlays() {
        while (OverlayService::global().count() > 0)
            OverlayService::global().closeTopmost();
    }
    /// The client's main window on screen, as start-up shows it; null when it could not be shown.
    static QQuickWindow *showMainWindow(QQmlApplicationEngine &engine) {
        prepareQmlEngine(engine);
        engine.load(mainWindowUrl());
        if (engine.rootObjects().size() != 1)
            return nullptr;
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        window->resize(1040, 800);
        window->show();
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
    /// Whether the identity service's page in the sign-in window lists the demo people within 30 s.
    static bool accountListShown(SignInBrowser *browser) {
        auto listed = std::make_shared<bool>(false);
        return QTest::qWaitFor(
            [&] {
                browser->runScript(QStringLiteral("document.getElementById('moph-0002') !== null"),
                                   [listed](const QVariant &v) { *listed = *listed || v.toBool(); });
                QTest::qWait(200);
                return *listed;
            },
            30000);
    }
    /// A code for @p account, got from the authorization page's link as the page would follow it.
    QString codeFor(const QString &account) {
        const auto r = m_backend.raw(
            "GET", m_backend.url() +
                       QStringLiteral("/moph/oauth/authorize?account=%1&client_id=%2&redirect_uri=%3&state=S")
                           .arg(account, m_backend.mophClientId, m_backend.redirectUri));
        return QUrlQuery(QUrl(QString::fromUtf8(r.location))).queryItemValue(QStringLiteral("code"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_backend.start());
        // The log file as start-up writes it: the sign-in below must leave no secret there either.
        QVERIFY(logFile::install(m_home.filePath(QStringLiteral("logs"))));
        // The configuration the client reads, pointing at this backend, in a file a second start reads too.
        m_configPath = m_home.filePath(QStringLiteral("ovu_notification_services.json"));
        QFile file(m_configPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(m_backend.clientConfig()).toJson());
        file.close();
        const AppConfig config = AppConfig::load(m_configPath);
        AppConfig::setGlobal(config);
        SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        Preferences::setGlobal(std::make_unique<Preferences>(prefsFile(dataHome())));

        Registry &registry = Registry::global();
        registry.put(new Endpoint());
        registry.put(new BaseServiceApi());
        SignInBinding::dependencies();
        m_signIn = registry.find<SignInController>();
        m_signIn->setVersion(QStringLiteral(OVU_VERSION), QStringLiteral(OVU_BUILD_NUMBER));
        Router::global().setRoutes(appRoutes());
        Router::global().start(QStringLiteral("/sign-in"));
    }

    // The screen as a person sees it, pressed with the mouse.
    void signInScreen() {
        QQmlApplicationEngine engine;
        QQuickWindow *window = showMainWindow(engine);
        QVERIFY(window);
        const auto text = [window](const char *name) {
            QQuickItem *item = findVisibleItem(window, QLatin1String(name));
            return item ? item->property("text").toString() : QString();
        };
        QTRY_COMPARE(text("signInTitle"), QStringLiteral("ลงชื่อเข้าใช้งาน"));
        QCOMPARE(text("signInHint"), QStringLiteral("ใช้บัญชี Provider ID เพื่อดำเนินการเข้าใช้งาน"));
        QCOMPARE(text("versionNumber"), QStringLiteral("Version " OVU_VERSION " (" OVU_BUILD_NUMBER ")"));
        QVERIFY(!findVisibleItem(window, QStringLiteral("signInLoginButton")));
        QVERIFY(!findVisibleItem(window, QStringLiteral("signInLoadingOverlay")));
        QQuickItem *button = findVisibleItem(window, QStringLiteral("signInProviderButton"));
        QVERIFY(button);
        QCOMPARE(button->height(), 64.0);
        if (!qEnvironmentVariableIsEmpty("OVU_SCREENSHOT_DIR"))
            window->grabWindow().save(qEnvironmentVariable("OVU_SCREENSHOT_DIR") +
                                      QStringLiteral("/sign-in.png"));

        const QPoint centre =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(m_signIn->isLoading());
        QVERIFY(m_signIn->browser() && m_signIn->browser()->isOpen());
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("signInLoadingOverlay")));
        // The overlay takes the second press: the same attempt goes on.
        const QString state = m_signIn->state();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(m_signIn->state(), state);
        m_signIn->browser()->close();
        QTRY_VERIFY(!findVisibleItem(window, QStringLiteral("signInLoadingOverlay")));
    }

    void signInThroughTheWindow() {
        // The main window is on screen, as for a person, while the browser window signs in.
        QQmlApplicationEngine engine;
        QQuickWindow *window = showMainWindow(engine);
        QVERIFY(window);
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("signInProviderButton")));
        QTRY_VERIFY(blackShare(window) < 0.2);

        LogCapture log;
        QSignalSpy finished(m_signIn, &SignInController::signInFinished);
        QString code;
        m_signIn->signinWithProviderID();
        QVERIFY(m_signIn->isLoading());
        SignInBrowser *browser = m_signIn->browser();
        QVERIFY(browser && browser->isOpen());
        // The watch ends with this function: it writes into this function's own variable.
        const QMetaObject::Connection watch =
            connect(browser, &SignInBrowser::navigated, this, [&code](const QUrl &url) {
                if (const QString c = QUrlQuery(url).queryItemValue(QStringLiteral("code")); !c.isEmpty())
                    code = c;
            });
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        // The window belongs to the browser program, which ends with it.
        QVERIFY(QTest::qWaitFor([&] { return !browser->shownWindow().isEmpty(); }, 30000));
        const QJsonObject shown = browser->shownWindow();
        QCOMPARE(shown.value(QStringLiteral("title")).toString(), QStringLiteral("Sign in with ProviderID"));
        QCOMPARE(shown.value(QStringLiteral("width")).toInt(), 600);
        QCOMPARE(shown.value(QStringLiteral("height")).toInt(), 800);
        QVERIFY(shown.value(QStringLiteral("userAgent"))
                    .toString()
                    .endsWith(QLatin1String(" WebviewExample/1.0.0")));
        const QString state = m_signIn->state();
        QCOMPARE(state.size(), 20);
        QCOMPARE(state, state.toUpper());

        // The page of the identity service lists the demo people; the test picks one as a person would.
        QVERIFY(accountListShown(browser));
        if (!qEnvironmentVariableIsEmpty("OVU_SCREENSHOT_DIR")) {
            QTest::qWait(500);
            window->screen()
                ->grabWindow(WId(shown.value(QStringLiteral("window")).toString().toULongLong()))
                .save(qEnvironmentVariable("OVU_SCREENSHOT_DIR") + QStringLiteral("/sign-in-browser.png"));
        }
        browser->runScript(QStringLiteral("document.getElementById('moph-0002').click()"),
                           [](const QVariant &) {});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.constFirst().at(0).toBool(), true);
        QTRY_VERIFY(!browser->isOpen()); // the browser program ended with its window
        // The browser engine never entered the client: it lived in the browser program only.
        QVERIFY(!readFile(QStringLiteral("/proc/self/maps")).contains("WebEngine"));
        QVERIFY(!m_signIn->isLoading());
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        QCOMPARE(*m_signIn->user()->googleUserId, 2);
        // The home screen is drawn in the main window once the browser window is gone.
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("homeView")));
        QTest::qWait(1000);
        if (!qEnvironmentVariableIsEmpty("OVU_SCREENSHOT_DIR"))
            window->screen()
                ->grabWindow(window->winId())
                .save(qEnvironmentVariable("OVU_SCREENSHOT_DIR") + QStringLiteral("/after-sign-in.png"));
        QVERIFY2(blackShare(window) < 0.2, qPrintable(QString::number(blackShare(window))));

        // The stored session: the record exactly as the backend sent it (unknown members too),
        // the token, the topics and the id.
        Preferences &prefs = *Preferences::global();
        const QJsonObject stored =
            QJsonDocument::fromJson(decryptMyData(*prefs.getString(QStringLiteral("user"))).toUtf8())
                .object();
        QVERIFY(stored.contains(QStringLiteral("lastSignInAt")));
        QVERIFY(stored.contains(QStringLiteral("providerId")));
        const QString jwt = decryptMyData(*prefs.getString(QStringLiteral("jwt")));
        QCOMPARE(jwt, stored.value(QStringLiteral("jwt")).toString());
        QCOMPARE(Registry::global().find<Endpoint>()->jwt(), jwt);
        QCOMPARE(*prefs.getStringList(QStringLiteral("topics")),
                 stored.value(QStringLiteral("channelTopics")).toVariant().toStringList());
        QCOMPARE(*prefs.getInt(QStringLiteral("userId")), 2);

        // Nothing secret reached the log.
        const AppConfig &config = AppConfig::global();
        QVERIFY(!code.isEmpty());
        logFile::flush();
        QFile logText(logFile::currentPath());
        QVERIFY(logText.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(logText.readAll());
        QVERIFY(written.contains(QLatin1String("Route /home")));
        for (const QString &secret : {code, jwt, config.mophClientSecret, config.providerIdSecretKey,
                                      config.cipherKey, config.cipherIv}) {
            QVERIFY2(!log.text().contains(secret), "a secret in the log");
            QVERIFY2(!written.contains(secret), "a secret in the log file");
        }

        // A second start restores the session without signing in.
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(OVU_HOST_EXECUTABLE), {QStringLiteral("--config"), m_configPath});
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += second.readAll();
                return output.contains("First route:");
            },
            30000));
        second.kill();
        second.waitForFinished();
        QVERIFY2(output.contains("MAIN: First route: /home"), output.constData());
    }

    void failuresStoreNothing_data() {
        QTest::addColumn<QString>("account"); // empty: a code the service never issued
        QTest::addColumn<QString>("failPath");
        QTest::addColumn<QString>("message");
        QTest::newRow("no MOPH token") << QString() << QString() << "Error: Access token is null";
        QTest::newRow("no provider token")
            << "moph-0009" << QString() << "Error: This user has no provider id";
        QTest::newRow("no profile") << "moph-0002"
                                    << "/provider/api/v1/services/moph-idp/profile-staff"
                                    << "Error: Provider account is null";
        QTest::newRow("no organizations")
            << "moph-0010" << QString() << "Error: Provider account organization is null";
        QTest::newRow("backend 500") << "moph-0002"
                                     << "/api/v1/sign-in-with-provider-id"
                                     << "Error: Internal Server Error";
    }
    void failuresStoreNothing() {
        QFETCH(QString, account);
        QFETCH(QString, failPath);
        QFETCH(QString, message);
        closeOverlays();
        Router::global().offNamed(QStringLiteral("/sign-in"));
        const QByteArray before = readFile(prefsFile(dataHome()));
        QVERIFY(!before.isEmpty()); // the earlier session is there and must stay
        if (!failPath.isEmpty())
            QCOMPARE(
                m_backend
                    .dev("POST", QStringLiteral("/dev/fail-next"),
                         QJsonObject{{QStringLiteral("path"), failPath}, {QStringLiteral("status"), 500}})
                    .status,
                200);
        const QString code = account.isEmpty() ? QStringLiteral("NotIssuedByTheService") : codeFor(account);
        QVERIFY(!code.isEmpty());
        const auto signedIn = awaitTask(this, m_signIn->_checkCodeAccessToken(code), 15000);
        QCOMPARE(signedIn, std::optional<bool>(false));
        QVERIFY(!m_signIn->isLoading());
        // The error as the log has it, then what to do, in Thai; it stays until tapped away.
        const QStringList said = snackbars();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().startsWith(QStringLiteral("Fail: ") + message + QLatin1Char('\n')),
                 qPrintable(said.constFirst()));
        QVERIFY(said.constFirst()
                    .section(QLatin1Char('\n'), 1)
                    .contains(QRegularExpression(QStringLiteral("^[\\x{0E00}-\\x{0E7F}]"))));
        // Nothing of the identity service's session is left for the next press.
        QTRY_VERIFY(!QFileInfo::exists(SignInController::browserDataFolder()));
        const QVariantMap style =
            OverlayService::global().entries().constLast().value(QStringLiteral("properties")).toMap();
        QCOMPARE(style.value(QStringLiteral("icon")).toString(), QStringLiteral("no_accounts"));
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/sign-in"));
        QCOMPARE(readFile(prefsFile(dataHome())), before);
    }

    // An identity service that accepts the connection and never answers ends the call after the
    // identity time-out (30 s) with no token, which the sign-in turns into its failure snackbar
    // (the "no MOPH token" row above); without a time-out the call would never end.
    void aStalledIdentityServiceEndsTheCall() {
        SilentServer silent;
        AppConfig stalled = AppConfig::global();
        stalled.mophBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/moph").arg(silent.port()));
        ProviderSignInController identity;
        identity.configure(stalled);
        const auto finished = awaitTask(this, identity.getMophTokenProvider(QStringLiteral("any")), 45000);
        QVERIFY2(finished.has_value(), "the call to a silent identity service never ended");
        QVERIFY(!finished->has_value());
    }

    void navigationsOtherThanTheRedirect_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("no code") << "state=%1";
        QTest::newRow("empty code") << "code=&state=%1";
        QTest::newRow("wrong state") << "code=abc&state=X%1";
        QTest::newRow("no state") << "code=abc&other=%1";
    }
    void navigationsOtherThanTheRedirect() {
        QFETCH(QString, query);
        closeOverlays();
        m_signIn->signinWithProviderID();
        SignInBrowser *browser = m_signIn->browser();
        QVERIFY(browser->isOpen());
        const qint64 program = browser->processId();
        const QUrl url(QStringLiteral("http://127.0.0.1:8000/?") + query.arg(m_signIn->state()));
        QVERIFY(!m_signIn->onBrowserNavigated(url));
        QVERIFY(m_signIn->isLoading());
        QVERIFY(browser->isOpen());
        // A press while a sign-in runs does nothing: the same window, the same state.
        const QString state = m_signIn->state();
        m_signIn->signinWithProviderID();
        QCOMPARE(m_signIn->state(), state);
        QCOMPARE(browser->processId(), program);
        // Closing the window by hand ends the attempt without a word.
        QSignalSpy finished(m_signIn, &SignInController::signInFinished);
        browser->close(); // as the window's close button does
        QVERIFY(QTest::qWaitFor([&] { return !m_signIn->isLoading(); }, 5000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.constFirst().at(1).toString(), QString());
        QVERIFY(snackbars().isEmpty());
    }

    // A browser program that cannot be started ends the attempt with a failure snackbar that says
    // so; the next press starts the browser again.
    void aBrowserThatCannotStartIsSaid() {
        closeOverlays();
        SignInBrowser *browser = m_signIn->browser();
        QVERIFY(browser); // made by the sign-ins above
        browser->setProgram(m_home.filePath(QStringLiteral("no-such-browser")));
        m_signIn->signinWithProviderID();
        QTRY_VERIFY(!m_signIn->isLoading());
        QVERIFY(!browser->isOpen());
        const QStringList said = snackbars();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().startsWith(
                     QStringLiteral("Fail: Error: The sign-in window could not be opened (")),
                 qPrintable(said.constFirst()));
        QTest::qWait(3500); // longer than a snackbar's usual 3 s: a failure stays until read
        QCOMPARE(snackbars(), said);
        closeOverlays();
        browser->setProgram({});
        m_signIn->signinWithProviderID();
        QTRY_VERIFY(browser->isOpen());
        QVERIFY(m_signIn->isLoading());
        QSignalSpy finished(m_signIn, &SignInController::signInFinished);
        browser->close();
        QTRY_COMPARE(finished.size(), 1);
    }

    // The identity service remembers the browser: pressing sign-in again signs in at once. After
    // sign-out it does not: the next person at this computer picks an account, and nothing of the
    // session is left in the preferences or the browser's folder.
    void signOutForgetsTheIdentityService() {
        closeOverlays();
        QSignalSpy finished(m_signIn, &SignInController::signInFinished);
        // A sign-in through the window, picking an account (the failures above forgot the session).
        m_signIn->signinWithProviderID();
        QVERIFY(accountListShown(m_signIn->browser()));
        m_signIn->browser()->runScript(QStringLiteral("document.getElementById('moph-0002').click()"),
                                       [](const QVariant &) {});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.constFirst().at(0).toBool(), true);
        QTRY_VERIFY(!m_signIn->browser()->isOpen());
        finished.clear();
        m_signIn->signinWithProviderID();
        // Where the browser went, for the failure message: the identity service's pages, by path.
        QStringList pages;
        const QMetaObject::Connection watch = connect(m_signIn->browser(), &SignInBrowser::navigated, this,
                                                      [&pages](const QUrl &url) { pages << url.path(); });
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        QVERIFY2(finished.wait(30000),
                 qPrintable(QStringLiteral("not signed in at once; the browser went to: ") +
                            pages.join(QStringLiteral(", "))));
        QCOMPARE(finished.constFirst().at(0).toBool(), true); // no account picked: remembered
        QCOMPARE(*m_signIn->user()->googleUserId, 2);
        const QString folder = SignInController::browserDataFolder();
        QVERIFY(QFileInfo::exists(folder));

        m_signIn->signOut();
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/sign-in"));
        QVERIFY(!m_signIn->isSignedIn());
        QCOMPARE(QJsonDocument::fromJson(readFile(prefsFile(dataHome()))).object(), QJsonObject());
        QCOMPARE(Registry::global().find<Endpoint>()->jwt(), QString());
        // The browser program has ended and its folder is gone with it.
        QVERIFY(!QFileInfo::exists(folder));

        finished.clear();
        m_signIn->signinWithProviderID();
        SignInBrowser *browser = m_signIn->browser();
        QVERIFY(browser && browser->isOpen());
        QVERIFY(accountListShown(browser));
        QVERIFY(finished.isEmpty());
        QVERIFY(!m_signIn->isSignedIn());
        browser->close();
        QTRY_VERIFY(!m_signIn->isLoading());
    }

    // A failed sign-in through the window (an account of no facility) leaves no session with the
    // identity service: the next press shows the account list again instead of failing the same way,
    // for this person or the next at this computer.
    void aFailedSignInForgetsTheIdentityService() {
        closeOverlays();
        QSignalSpy finished(m_signIn, &SignInController::signInFinished);
        m_signIn->signinWithProviderID();
        SignInBrowser *browser = m_signIn->browser();
        QVERIFY(accountListShown(browser));
        auto present = std::make_shared<bool>(false);
        browser->runScript(QStringLiteral("document.getElementById('moph-0010') !== null"),
                           [present](const QVariant &v) { *present = v.toBool(); });
        QTRY_VERIFY(*present);
        browser->runScript(QStringLiteral("document.getElementById('moph-0010').click()"),
                           [](const QVariant &) {});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.constFirst().at(0).toBool(), false);
        QVERIFY(!m_signIn->isSignedIn());
        QTRY_VERIFY(!browser->isOpen());
        QTRY_VERIFY(!QFileInfo::exists(SignInController::browserDataFolder()));

        finished.clear();
        m_signIn->signinWithProviderID();
        QVERIFY(snackbars().isEmpty()); // the new attempt closes the old failure
        QVERIFY(m_signIn->browser()->isOpen());
        QVERIFY(accountListShown(m_signIn->browser()));
        QVERIFY(finished.isEmpty());
        m_signIn->browser()->close();
        QTRY_VERIFY(!m_signIn->isLoading());
    }
};

int main(int argc, char *argv[]) {
    // Chromium refuses to run as root with its sandbox; tests in CI run as root.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The private X server has no GPU: software drawing only.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The test drives the identity service's page through the sign-in browser's script switch.
    qputenv("OVU_SIGN_IN_BROWSER_SCRIPTS", "1");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OVU"));
    QApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    TestSignIn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sign_in.moc"
