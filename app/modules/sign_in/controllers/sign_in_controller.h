#pragma once

#include "core/controller.h"

#include "data/google_user_model.h"
#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

class Preferences;
class ProviderSignInController;
#include "sign_in_browser.h"
struct ApiResponse;

/// @brief The sign-in screen's controller and the holder of the signed-in user for the whole run.
class APP_EXPORT SignInController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isToShowButtonLogin READ isToShowButtonLogin NOTIFY isToShowButtonLoginChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString buildNumber READ buildNumber NOTIFY versionChanged)
public:
    explicit SignInController(QObject *parent = nullptr);

    void onInit() override;
    void onReady() override;

    [[nodiscard]] const std::optional<GoogleUser> &user() const { return m_user; }
    /// The signed-in user's googleUserId; nothing when nobody is signed in (or no sign-in controller
    /// is registered).
    [[nodiscard]] static std::optional<qint64> signedInUserId();
    void setUser(std::optional<GoogleUser> user);
    /// The user as a map of its JSON keys for the views; null when nobody is signed in.
    [[nodiscard]] QVariant userValue() const;
    [[nodiscard]] bool isSignedIn() const { return m_user.has_value(); }

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);
    [[nodiscard]] bool isToShowButtonLogin() const { return m_isToShowButtonLogin; }
    [[nodiscard]] QString version() const { return m_version; }
    [[nodiscard]] QString buildNumber() const { return m_buildNumber; }
    void setVersion(const QString &version, const QString &buildNumber);

    /// Activates the broker client with the topics stored in @p preferences (none: an empty list).
    void setupMQTT(const Preferences &preferences);
    /// Decides whether the test sign-in button shows: it never does.
    void checkIsShowButtonLogin();

    /// Tray and window listeners (for the whole run).
    void onTrayMenuItemClick(const QString &key);
    void onTrayIconMouseDown();
    void onTrayIconRightMouseDown();
    /// The window's close button hides it: the client keeps running in the tray.
    void onWindowClose();

    /// The interactive sign-in: the identity service's page in its own window, then the code check.
    /// Does nothing while a sign-in runs.
    Q_INVOKABLE void signinWithProviderID();
    /// Signs the user out and leaves nothing of the session behind: the broker client stops first,
    /// the home screens and overlays close, the token and every preference go, the alert store is
    /// wiped, the sign-in browser forgets the identity service, and the sign-in screen shows.
    void signOut();
    /// The folder of the sign-in browser's cookies and storage.
    [[nodiscard]] static QString browserDataFolder();

    /// The diagnostic backend sign-in with the test profile and token of the configuration; stores
    /// nothing. Does nothing while a sign-in runs.
    Q_INVOKABLE void loginTest();
    /// A navigation of the sign-in window: answers true (and goes on with the code check) for the
    /// first one with a non-empty "code" and the state that was sent.
    bool onBrowserNavigated(const QUrl &url);
    /// Exchanges @p code through the identity services and signs in with the backend; on failure
    /// shows the "Fail" snackbar and stores nothing. Answers whether the user is signed in.
    QCoro::Task<bool> _checkCodeAccessToken(QString code);

    /// 20 letters and digits from the system's cryptographic generator, upper-cased.
    [[nodiscard]] static QString makeState();
    [[nodiscard]] QUrl authorizationUrl(const QString &state) const;
    [[nodiscard]] QString state() const { return m_state; }
    [[nodiscard]] ProviderSignInController &identity() const { return *m_identity; }
    /// The open sign-in window, for tests that drive it as a person would; null when none.
    [[nodiscard]] SignInBrowser *browser() const { return m_browser; }

    /// How long a failed sign-in's snackbar stays unless tapped away (the next attempt closes it too).
    static constexpr int kFailureShownMs = 10 * 60 * 1000;

Q_SIGNALS:
    void userChanged();
    void isLoadingChanged();
    void isToShowButtonLoginChanged();
    void versionChanged();

Q_SIGNALS:
    /// A sign-in attempt ended: signed in, failed with @p message, or cancelled (empty message).
    void signInFinished(bool signedIn, const QString &message);

private:
    /// Ends the attempt with @p message (the log's and the snackbar's, with a Thai line that says
    /// what to do) and forgets the identity service's session in the sign-in browser.
    void fail(const QString &message);
    /// The sign-in browser forgets the identity service's session (its cookies and files), so the
    /// next attempt, or the next person at this computer, picks an account again.
    void forgetIdentitySession();
    /// forgetIdentitySession once this event is done (or at the next attempt, whichever is first).
    void forgetIdentitySessionSoon();
    /// A sign-out left something of the user on disk: a snackbar says so and tries again when tapped.
    void tellSignOutIncomplete();
    /// Stores and applies the backend's user record; answers the failure message, empty on success.
    QString completeSignIn(const ApiResponse &response);
    QCoro::Task<void> runLoginTest();

    ProviderSignInController *m_identity;
    QPointer<SignInBrowser> m_browser;
    QString m_state;
    bool m_codeAccepted = false;
    int m_failureSnackbar = 0;    // the failed attempt's snackbar on screen, 0 for none
    bool m_forgetPending = false; // forgetIdentitySessionSoon has not run yet
    std::optional<GoogleUser> m_user;
    bool m_isLoading = false;
    bool m_isToShowButtonLogin = false;
    QString m_version;
    QString m_buildNumber;
};
