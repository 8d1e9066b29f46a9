#include "sign_in_controller.h"

#include "sign_in_redirect.h"

#include "core/app_config.h"
#include "core/cipher.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "core/router.h"
#include "modules/sign_in/providers/sign_in_provider.h"
#include "provider_sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/tray_service.h"
#include "services/http/endpoint.h"
#include "services/notices/notice_stream.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/notifications/toast_sink.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"
#include "sign_in_browser.h"
#include "sign_out.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrlQuery>

// The identity object is a child of this controller and is deleted with it. It takes its settings
// once, from the AppConfig in force at construction.
SignInController::SignInController(QObject *parent)
    : Controller(parent)
    , m_identity(new ProviderSignInController(this)) {
    m_identity->configure(AppConfig::global());
}

void SignInController::onInit() {
    TrayService &tray = TrayService::global();
    connect(&tray, &TrayService::trayMenuItemClick, this, &SignInController::onTrayMenuItemClick);
    connect(&tray, &TrayService::trayIconMouseDown, this, &SignInController::onTrayIconMouseDown);
    connect(&tray, &TrayService::trayIconRightMouseDown, this, &SignInController::onTrayIconRightMouseDown);
    connect(&tray, &TrayService::windowClose, this, &SignInController::onWindowClose);
    checkIsShowButtonLogin();
}

void SignInController::onTrayMenuItemClick(const QString &key) {
    if (key == QLatin1String(TrayService::kShowWindow)) {
        bringWindowToFront(Registry::global().frameWindow());
    } else if (key == QLatin1String(TrayService::kExitApp)) {
        qCInfo(lcSignIn) << "Exit App";
        QCoreApplication::exit(0);
    }
}

void SignInController::onTrayIconMouseDown() {
    bringWindowToFront(Registry::global().frameWindow());
}

void SignInController::onTrayIconRightMouseDown() {
    TrayService::global().popUpContextMenu();
}

// Closing the window only hides it: the program runs on behind its tray icon, a click there brings
// the window back, and the exit entry of the tray menu ends the program.
void SignInController::onWindowClose() {
    if (QQuickWindow *window = Registry::global().frameWindow())
        window->hide();
}

void SignInController::onReady() {
    // Asked first, so a client without a registered updater goes on without automatic checks.
    if (Registry::global().isRegistered<UpdaterController>())
        Registry::global().find<UpdaterController>()->startAutoUpdateCheck();
}

void SignInController::setUser(std::optional<GoogleUser> user) {
    m_user = std::move(user);
    Q_EMIT userChanged();
}

// An invalid QVariant stands for nobody signed in; QML sees it as undefined.
QVariant SignInController::userValue() const {
    return m_user ? QVariant(m_user->toJson().toVariantMap()) : QVariant();
}

// Signals only a real change, so the second setIsLoading(true), in _checkCodeAccessToken(), stays
// silent.
void SignInController::setIsLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void SignInController::setVersion(const QString &version, const QString &buildNumber) {
    m_version = version;
    m_buildNumber = buildNumber;
    Q_EMIT versionChanged();
}

// A topic list that was never stored is passed on as an empty one.
void SignInController::setupMQTT(const Preferences &preferences) {
    qCInfo(lcSignIn) << "Setup mqtt...";
    stompWebSocketActivateForeground(
        preferences.getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList()));
}

void SignInController::checkIsShowButtonLogin() {
    m_isToShowButtonLogin = false;
    Q_EMIT isToShowButtonLoginChanged();
}

// Draws 20 characters from the operating system's generator. bounded(62) gives 0 to 61, the
// indexes of the 62 letters and digits, so the array's terminating zero is never picked. toUpper()
// then leaves A-Z and 0-9: "aB3x" becomes "AB3X".
QString SignInController::makeState() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString state;
    state.reserve(20);
    for (int i = 0; i < 20; ++i)
        state.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]));
    return state.toUpper();
}

// The identity service hands the state back in its redirect, where onBrowserNavigated() checks it
// against m_state.
QUrl SignInController::authorizationUrl(const QString &state) const {
    // The values go in as they are, without further encoding.
    return QUrl(m_identity->mophBaseUrl().toString(QUrl::StripTrailingSlash) +
                QStringLiteral("/oauth/redirect?response_type=code&client_id=") + m_identity->mophClientId() +
                QStringLiteral("&redirect_uri=") + m_identity->redirectUri().toString() +
                QStringLiteral("&scope=ProviderID&state=") + state);
}

namespace {
/// What the user can do after a failed sign-in, in Thai, for the failure @p message.
QString whatToDo(const QString &message) {
    if (message.contains(QLatin1String("organization is null")))
        return QStringLiteral("บัญชี Provider ID นี้ไม่ได้สังกัดหน่วยบริการ ติดต่อผู้ดูแลระบบของหน่วยบริการ "
                              "หรือเข้าสู่ระบบด้วยบัญชีอื่น");
    if (message.contains(QLatin1String("no provider id")))
        return QStringLiteral("บัญชีนี้ยังไม่มี Provider ID ลงทะเบียน Provider ID ก่อน หรือเข้าสู่ระบบด้วยบัญชีอื่น");
    return QStringLiteral("เข้าสู่ระบบไม่สำเร็จ ลองอีกครั้ง หากยังไม่ได้ให้ติดต่อผู้ดูแลระบบ");
}
} // namespace

void SignInController::fail(const QString &message) {
    setIsLoading(false);
    qCWarning(lcSignIn).noquote() << "Sign-in failed:" << message;
    // The identity service must not sign the same account in again at the next press, for this
    // person or the next one at this computer.
    forgetIdentitySessionSoon();
    OverlayService &overlays = OverlayService::global();
    if (m_failureSnackbar)
        overlays.close(m_failureSnackbar);
    // It stays until read and tapped away (or the next attempt).
    m_failureSnackbar =
        overlays.snackbar(QStringLiteral("Fail"), message + QLatin1Char('\n') + whatToDo(message),
                          SnackbarStyle::failure(), kFailureShownMs, [] {});
    Q_EMIT signInFinished(false, message);
}

void SignInController::forgetIdentitySessionSoon() {
    // After this event: the end of an attempt may be told from inside the browser program's own
    // signal, which must not end the program under it. A new attempt first finishes it.
    if (std::exchange(m_forgetPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_forgetPending, false))
                forgetIdentitySession();
        },
        Qt::QueuedConnection);
}

void SignInController::forgetIdentitySession() {
    if (m_browser)
        m_browser->clearBrowsingData(browserDataFolder());
    else
        SignInBrowser::removeBrowsingData(browserDataFolder());
}

// Sign-in and sign-out both ask here, so the folder that is removed is the one the browser filled.
QString SignInController::browserDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("webview_cache"));
}

void SignInController::signOut() {
    qCDebug(lcSignIn) << "Logging out...";
    // No notice may arrive and be stored or shown for a user who is leaving.
    stompWebSocketDeactivateForeground();
    HeldToasts::global().clear();
    ToastSink::global().closeAll();
    UrgentReminders::global().stopAll();
    dropGatheredAlerts();
    NoticeStream::global().forget();
    // The home screens and whatever they opened close before anything is cleared; answers still on
    // their way belong to an ended session and act on nothing (a renewed token is not stored).
    OverlayService &overlays = OverlayService::global();
    while (overlays.count() > 0)
        overlays.closeTopmost();
    Router::global().offNamed(QStringLiteral("/sign-in"));
    Registry &registry = Registry::global();
    if (Endpoint *endpoint = registry.findIfRegistered<Endpoint>())
        endpoint->endSession();
    m_state.clear();
    m_codeAccepted = false;
    setIsLoading(false);
    setUser(std::nullopt);
    // What stays on disk goes in an order that a kill cannot turn into half a session: a start that
    // finds the mark finishes the sign-out before it restores anything.
    const bool marked = signOut::markPending();
    const QStringList failed = signOut::run(signOut::steps([this] {
        // The next person at this computer must not find the identity service still signed in.
        if (!m_browser)
            return SignInBrowser::removeBrowsingData(browserDataFolder());
        m_browser->clearBrowsingData(browserDataFolder());
        delete m_browser.data();
        return !QDir(browserDataFolder()).exists();
    }));
    if (!marked)
        qCWarning(lcSignIn) << "Sign-out: the mark could not be written (a kill now would leave a part)";
    // The screens read the user's own settings (zoom, appearance) again, now from the emptied
    // preferences: the next person starts from the desktop's look at 100 %.
    Q_EMIT userChanged();
    if (!failed.isEmpty()) {
        tellSignOutIncomplete();
        return;
    }
    qCInfo(lcSignIn) << "Signed out";
}

void SignInController::tellSignOutIncomplete() {
    // Never as if it had worked: the user learns that something of him is still on this computer
    // and can try again; the next start tries too, since the mark stays.
    QPointer<SignInController> self(this);
    OverlayService::global().snackbar(QStringLiteral("ออกจากระบบไม่สมบูรณ์"),
                                      QStringLiteral("ลบข้อมูลของผู้ใช้ออกจากเครื่องนี้ไม่ครบ แตะเพื่อลองอีกครั้ง"),
                                      SnackbarStyle::failure(), 15000, [self] {
                                          // The tap may come after this controller is gone, hence
                                          // the guarded pointer. A further failure shows the
                                          // message again, so the offer to retry stands until
                                          // finish() reports nothing left.
                                          if (!self)
                                              return;
                                          const QStringList failed = signOut::finish();
                                          if (failed.isEmpty())
                                              qCInfo(lcSignIn) << "Signed out";
                                          else
                                              self->tellSignOutIncomplete();
                                      });
}

void SignInController::signinWithProviderID() {
    if (m_isLoading)
        return;
    setIsLoading(true);
    if (const int shown = std::exchange(m_failureSnackbar, 0))
        OverlayService::global().close(shown); // the failure before this attempt
    if (std::exchange(m_forgetPending, false))
        forgetIdentitySession(); // what the attempt before left, before this one opens
    m_state = makeState();
    m_codeAccepted = false;
    const QString dataFolder = browserDataFolder();
    QDir().mkpath(dataFolder);
    if (!m_browser) {
        m_browser = new SignInBrowser(this);
        connect(m_browser, &SignInBrowser::redirected, this, &SignInController::onBrowserNavigated);
        connect(m_browser, &SignInBrowser::closed, this, [this] {
            if (m_codeAccepted || !m_isLoading)
                return;
            // Closed by hand: the attempt ends without a word, and leaves no session behind.
            setIsLoading(false);
            forgetIdentitySessionSoon();
            Q_EMIT signInFinished(false, QString());
        });
        connect(m_browser, &SignInBrowser::failed, this, [this](const QString &reason) {
            if (!m_codeAccepted)
                fail(QStringLiteral("Error: The sign-in window could not be opened (%1)").arg(reason));
        });
    }
    qCInfo(lcSignIn) << "Opening the sign-in window";
    m_browser->open(authorizationUrl(m_state), dataFolder, m_state);
}

// Answers true only for the redirect it accepts. An empty m_state (before the first attempt or
// after a sign-out) refuses everything, and m_codeAccepted keeps a second redirect from starting
// the check twice.
bool SignInController::onBrowserNavigated(const QUrl &url) {
    if (m_codeAccepted || m_state.isEmpty())
        return false;
    if (!signInRedirect::isRedirect(url, m_state))
        return false;
    // FullyDecoded undoes percent escapes: a code that arrives as a%2Fb is passed on as a/b.
    const QString code = QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Set before close(), because closing leads to closed(), whose handler would otherwise take
    // the attempt for abandoned.
    m_codeAccepted = true;
    qCInfo(lcSignIn) << "Authorization code received";
    if (m_browser)
        m_browser->close();
    // The check runs on by itself; its end is reported through signInFinished.
    QCoro::connect(_checkCodeAccessToken(code), this, [](bool) {});
    return true;
}

// Each co_await returns to the event loop, and the controller may be destroyed before the answer
// comes. self is therefore tested after every wait, before a member is touched; a destroyed
// controller ends the chain without a signal.
QCoro::Task<bool> SignInController::_checkCodeAccessToken(QString code) {
    QPointer<SignInController> self(this);
    setIsLoading(true);
    const std::optional<QString> accessToken = co_await m_identity->getMophTokenProvider(code);
    if (!self)
        co_return false;
    if (!accessToken) {
        fail(QStringLiteral("Error: Access token is null"));
        co_return false;
    }
    // The access token is needed again further down, where the backend receives it; the provider
    // token serves only to fetch the profile.
    const std::optional<QString> providerToken = co_await m_identity->getProviderToken(*accessToken);
    if (!self)
        co_return false;
    if (!providerToken) {
        fail(QStringLiteral("Error: This user has no provider id"));
        co_return false;
    }
    const std::optional<ProviderAcount> account =
        co_await m_identity->getProviderProfileStaff(*providerToken);
    if (!self)
        co_return false;
    if (!account) {
        fail(QStringLiteral("Error: Provider account is null"));
        co_return false;
    }
    // Clearing the list and leaving the loop turns a partial result into an empty one:
    // organizations with codes A, none and B end with no codes at all, and the check after the
    // loop fails the sign-in.
    QStringList codes;
    for (const Organization &organization : account->organization) {
        // Every organization must name its facility: one without a code fails like none at all.
        if (!organization.hcode || organization.hcode->isEmpty()) {
            codes.clear();
            break;
        }
        codes.append(*organization.hcode);
    }
    if (codes.isEmpty()) {
        fail(QStringLiteral("Error: Provider account organization is null"));
        co_return false;
    }
    // A name missing from the profile goes out as an empty string and does not stop the sign-in.
    const ApiResponse response = co_await Registry::global().find<SignInProvider>()->signInWithProviderID(
        *accessToken, codes, account->name_th.value_or(QString()), account->name_eng.value_or(QString()));
    if (!self)
        co_return false;
    if (!response.isSuccess()) {
        fail(QStringLiteral("Error: ") + response.statusText);
        co_return false;
    }
    if (const QString error = completeSignIn(response); !error.isEmpty()) {
        fail(error);
        co_return false;
    }
    // Comes after completeSignIn() has set the user, changed the route and ended the busy state,
    // so listeners meet a finished session.
    Q_EMIT signInFinished(true, QString());
    co_return true;
}

// Answers an error text, empty on success. The first half only reads and may return early; from
// setUser() on the state changes and no error is returned any more, as a write that does not
// succeed is only logged.
QString SignInController::completeSignIn(const ApiResponse &response) {
    // Everything is checked before anything changes: a failure leaves the stored session as it was.
    const QJsonValue data = response.data();
    // The same member is taken twice: parsed, to build the GoogleUser, and as raw bytes, to be
    // encrypted and stored.
    const std::optional<QByteArray> dataText = json::rawMember(response.rawBody, QStringLiteral("data"));
    if (!data.isObject() || !dataText)
        return QStringLiteral("Error: the sign-in answer holds no user record");
    GoogleUser user;
    try {
        user = GoogleUser::fromJson(data.toObject());
    } catch (const RecordError &e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }
    if (!user.googleUserId)
        return QStringLiteral("Error: the sign-in answer has no googleUserId");
    Preferences *preferences = Preferences::global();
    if (!preferences)
        return QStringLiteral("Error: the preferences are not open");
    // Both encryptions run before the first write, so an exception cannot leave one session's
    // record beside another's token.
    QString storedUser;
    QString storedJwt;
    try {
        // The record as the backend sent it, unknown members and all.
        storedUser = encryptMyData(QString::fromUtf8(*dataText));
        // An absent jwt is stored as an empty string, without encryption.
        storedJwt = user.jwt ? encryptMyData(*user.jwt) : QString();
    } catch (const std::exception &e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }

    // Copied out first, because setUser() takes the record by move and user must not be read
    // afterwards.
    const QString jwt = user.jwt.value_or(QString());
    const QStringList topics = user.channelTopics;
    const qint64 userId = *user.googleUserId;
    setUser(std::move(user));
    Registry::global().find<Endpoint>()->setJwt(jwt);
    bool stored = preferences->setStringList(QLatin1String(Preferences::kTopics), topics);
    // The write stands left of && so that it runs even when an earlier one failed; with stored in
    // front, one failure would skip the writes after it.
    stored = preferences->setString(QLatin1String(Preferences::kUser), storedUser) && stored;
    stored = preferences->setString(QLatin1String(Preferences::kJwt), storedJwt) && stored;
    stored = preferences->setInt(QLatin1String(Preferences::kUserId), userId) && stored;
    if (!stored)
        qCWarning(lcSignIn) << "The session could not be stored; the next start asks to sign in again";
    qCInfo(lcSignIn) << "Signed in";
    // Last of the session steps: the Endpoint has its token and the writes have been tried before
    // the home screen is opened.
    Router::global().offNamed(QStringLiteral("/home"));
    setIsLoading(false);
    return {};
}

void SignInController::loginTest() {
    if (m_isLoading)
        return;
    QCoro::connect(runLoginTest(), this, [] {});
}

// Sends the configured test profile and token to the backend and logs only the status. The user,
// the stored preferences and the route stay as they are, whatever the answer.
QCoro::Task<void> SignInController::runLoginTest() {
    QPointer<SignInController> self(this);
    const AppConfig &config = AppConfig::global();
    ProviderAcount account;
    try {
        // A profile that cannot be read is only logged here; account then keeps its default state,
        // and the check for empty codes below ends the run.
        account = ProviderAcount::fromJson(config.signInTestProfile.value_or(QJsonObject()));
    } catch (const RecordError &e) {
        qCWarning(lcSignIn).noquote() << "Error:" << e.what();
    }
    QStringList codes;
    // Unlike in _checkCodeAccessToken(), an organization without a code is skipped: A, none and B
    // give A and B.
    for (const Organization &organization : std::as_const(account.organization))
        if (organization.hcode)
            codes.append(*organization.hcode);
    if (codes.isEmpty()) {
        fail(QStringLiteral("Error: Provider account organization is null"));
        co_return;
    }
    qCDebug(lcSignIn).noquote() << QStringLiteral("HospCodeList: ") + codes.join(QStringLiteral(", "));
    const ApiResponse response = co_await Registry::global().find<SignInProvider>()->signInWithProviderID(
        config.signInTestAccessToken, codes, account.name_th.value_or(QString()),
        account.name_eng.value_or(QString()));
    if (!self)
        co_return;
    qCDebug(lcSignIn).noquote() << "Test sign-in status:"
                                << (response.statusCode ? QString::number(*response.statusCode)
                                                        : QStringLiteral("null"));
}

// An unregistered controller and an absent user both give an empty optional, so callers need no
// check for a session first.
std::optional<qint64> SignInController::signedInUserId() {
    const SignInController *signIn = Registry::global().findIfRegistered<SignInController>();
    return signIn && signIn->user() ? signIn->user()->googleUserId : std::nullopt;
}
