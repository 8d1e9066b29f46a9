#include "sign_in_controller.h"

#include "core/logging.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"

SignInController::SignInController(QObject *parent)
    : Controller(parent) {}

void SignInController::onInit() {
    checkIsShowButtonLogin();
}

void SignInController::onReady() {
    if (Registry::global().isRegistered<UpdaterController>())
        Registry::global().find<UpdaterController>()->startAutoUpdateCheck();
}

void SignInController::setUser(std::optional<GoogleUser> user) {
    m_user = std::move(user);
    Q_EMIT userChanged();
}

QVariant SignInController::userValue() const {
    return m_user ? QVariant(m_user->toJson().toVariantMap()) : QVariant();
}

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

void SignInController::setupMQTT(const Preferences &preferences) {
    qCInfo(lcSignIn) << "Setup mqtt...";
    stompWebSocketActivateForeground(
        preferences.getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList()));
}

void SignInController::checkIsShowButtonLogin() {
    m_isToShowButtonLogin = false;
    Q_EMIT isToShowButtonLoginChanged();
}
