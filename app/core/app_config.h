#pragma once

#include "export.h"

#include <QJsonObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

/// @brief Raised when the configuration is missing, unreadable or has a bad setting; the message is one
/// line that names the setting and never holds its value.
class APP_EXPORT ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief The deployment settings, read from one JSON file (config/ovu_notification_services.example.json
/// documents every key).
struct APP_EXPORT AppConfig {
    static constexpr auto kFileName = "ovu_notification_services.json";

    QString backendScheme = QStringLiteral("https");
    QString backendHost;
    int backendPort = 443;

    QUrl brokerUrl;
    QString brokerLogin;
    QString brokerPasscode;
    QString brokerVirtualHost; ///< empty: the broker's default virtual host

    QUrl mophBaseUrl;
    QString mophClientId;
    QString mophClientSecret;
    QUrl providerIdBaseUrl;
    QString providerIdClientId;
    QString providerIdSecretKey;
    QUrl signInRedirectUri;
    std::optional<QJsonObject> signInTestProfile;
    QString signInTestAccessToken;

    QString cipherKey;
    QString cipherIv;

    QUrl updateHost;
    /// The update host's Ed25519 public key (32 bytes); empty: manifests are not signature-checked.
    QByteArray updatePublicKey;
    QUrl avatarBaseUrl;
    QUrl signOutAnimationUrl;
    /// A certificate authority of the site's own (for an intercepting proxy or an internal server),
    /// trusted besides the system's: the PEM file as configured (relative to the configuration
    /// file's folder) and its certificates, read by load(). Empty: the system's alone.
    QString extraCaFile;
    QList<QSslCertificate> extraCaCertificates;
    /// How connections reach their hosts: through the system's proxy settings (the default), a
    /// proxy named here ("http://host:port", optionally with a user and password), or directly.
    enum class Proxy { System, Named, None };
    Proxy proxy = Proxy::System;
    QUrl proxyUrl; ///< with Proxy::Named
    /// Whether the desktop may keep the toasts in its notification history. Off by default: ward
    /// computers are shared, and a notice's words must not stay behind after sign-out.
    bool toastHistory = false;

    /// The file the settings came from.
    QString sourcePath;

    /// Reads and checks the file at @p path; throws ConfigError.
    [[nodiscard]] static AppConfig load(const QString &path);
    /// Reads and checks already decoded settings; throws ConfigError.
    [[nodiscard]] static AppConfig fromJson(const QJsonObject &root);

    /// Finds the configuration file: "--config PATH" (or "--config=PATH") in @p arguments, then the
    /// environment variable OVU_CONFIG, then the user's configuration folder, then the system-wide
    /// file (systemPaths), then the file next to the executable. Throws ConfigError when an
    /// explicitly named file does not exist or none is found.
    [[nodiscard]] static QString locate(const QStringList &arguments);
    /// The system-wide files IT deploys for every user, first found first: "OVU/" + the file name in
    /// each system configuration folder (/etc/xdg/OVU/ovu_notification_services.json by default).
    [[nodiscard]] static QStringList systemPaths();
    /// The file named by "--config" in @p arguments or by OVU_CONFIG, as an absolute path; nothing
    /// when the configuration comes from a usual place. A start at log-in is given the same file.
    [[nodiscard]] static std::optional<QString> explicitPath(const QStringList &arguments);

    static void setGlobal(const AppConfig &config);
    [[nodiscard]] static const AppConfig &global();
};
