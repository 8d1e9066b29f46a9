#pragma once

#include "core/controller.h"
#include "data/google_user_model.h"

#include <QVariant>

#include <optional>

class Preferences;

/// @brief The sign-in screen's controller and the holder of the signed-in user for the whole run.
class APP_EXPORT SignInController : public Controller {
    Q_OBJECT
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

Q_SIGNALS:
    void userChanged();
    void isLoadingChanged();
    void isToShowButtonLoginChanged();
    void versionChanged();

private:
    std::optional<GoogleUser> m_user;
    bool m_isLoading = false;
    bool m_isToShowButtonLogin = false;
    QString m_version;
    QString m_buildNumber;
};
