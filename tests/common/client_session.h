#pragma once

// A client in this process, started as the program starts it with a stored session: the session of
// a person of the reference backend is written to the preferences the way a sign-in stores it, then
// restored by the client's own start-up code.

#include "core/app_config.h"
#include "core/cipher.h"
#include "core/json_fields.h"
#include "core/log_file.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "core/router.h"
#include "data/google_user_model.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "realtime/realtime.h"
#include "routes/app_routes.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/single_instance.h"
#include "services/desktop/windows_setup.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/http/network_settings.h"
#include "services/updater/updater_controller.h"
#include "startup.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace client_session {

/// Points the client's configuration, data, cache and runtime folders into @p home, so a test never
/// writes into the developer's own.
inline void usePrivateFolders(const QDir &home) {
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
}

/// The user record of a sign-in answer for @p userId, as the backend sent it (raw JSON text).
inline QByteArray fetchSessionUser(const QString &devServerUrl, qint64 userId) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(devServerUrl + QStringLiteral("/dev/sessions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(
        request,
        QJsonDocument(QJsonObject{{QStringLiteral("userId"), userId}}).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return json::rawMember(body, QStringLiteral("data")).value_or(QByteArray());
}

/// Stores a session for @p userText (the raw user record) in the preferences as a sign-in does.
inline bool storeSession(Preferences &preferences, const QByteArray &userText) {
    const QJsonObject object = QJsonDocument::fromJson(userText).object();
    if (object.isEmpty())
        return false;
    const GoogleUser user = GoogleUser::fromJson(object);
    bool ok = preferences.setStringList(QLatin1String(Preferences::kTopics), user.channelTopics);
    ok = preferences.setString(QLatin1String(Preferences::kUser),
                               encryptMyData(QString::fromUtf8(userText))) &&
         ok;
    ok = preferences.setString(QLatin1String(Preferences::kJwt),
                               encryptMyData(user.jwt.value_or(QString()))) &&
         ok;
    return preferences.setInt(QLatin1String(Preferences::kUserId), user.googleUserId.value_or(0)) && ok;
}

/// The client: configuration, registry, preferences, alert store, desktop set-up, the restored
/// session of @p userId (none: signed out), and the main window.
class Client {
public:
    /// @p dataDir holds the preferences and the alert store.
    bool start(const AppConfig &config, const QString &devServerUrl, std::optional<qint64> userId,
               const QString &dataDir) {
        AppConfig::setGlobal(config);
        applyNetworkSettings(config);
        SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
        // The log file as start-up writes it, in the state folder of the test's private folders.
        if (!logFile::install(logFile::defaultFolder()))
            return false;
        if (!ensureBoxAlertInitialized(dataDir))
            return false;
        realtime::install();
        Registry &registry = Registry::global();
        registry.put(new Endpoint());
        registry.put(new BaseServiceApi());
        Preferences::setGlobal(std::make_unique<Preferences>(dataDir + QStringLiteral("/preferences.json")));
        Preferences &preferences = *Preferences::global();
        SignInBinding::dependencies();
        if (userId) {
            const QByteArray userText = fetchSessionUser(devServerUrl, *userId);
            if (userText.isEmpty() || !storeSession(preferences, userText))
                return false;
        }
        if (!setupWindowsFeatures())
            return false;
        registry.put(new UpdaterController());
        SignInController &signIn = *registry.find<SignInController>();
        signIn.setVersion(QStringLiteral(OVU_VERSION), QStringLiteral(OVU_BUILD_NUMBER));
        restoreSession(StoredSession::read(preferences), signIn, *registry.find<Endpoint>(), preferences);
        Router::global().setRoutes(appRoutes());
        Router::global().start(chooseFirstRoute(signIn));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*m_engine);
        m_engine->load(mainWindowUrl());
        if (m_engine->rootObjects().isEmpty())
            return false;
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        registry.setFrameWindow(m_window);
        showWhenReady(m_window);
        return m_window != nullptr;
    }

    /// Writes @p clientConfig into @p homeDir and starts from it, the data in homeDir/data.
    bool start(const QJsonObject &clientConfig, const QString &devServerUrl, std::optional<qint64> userId,
               const QDir &homeDir) {
        const QString configPath = homeDir.filePath(QStringLiteral("client.json"));
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(clientConfig).toJson());
        file.close();
        // The client refuses a configuration others could change.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString data = homeDir.filePath(QStringLiteral("data"));
        return QDir().mkpath(data) && start(AppConfig::load(configPath), devServerUrl, userId, data);
    }

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }

    /// Ends the client as sign-out and the end of the process do.
    void stop() {
        // The instance lock goes with the process: a restart in this process claims it again.
        qDeleteAll(QCoreApplication::instance()->findChildren<SingleInstance *>(QString(),
                                                                                Qt::FindDirectChildrenOnly));
        Registry::global().clear();
        m_engine.reset();
        m_window = nullptr;
        closeBoxAlerts();
    }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

} // namespace client_session
