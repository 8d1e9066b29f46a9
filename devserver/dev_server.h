#pragma once

#include "backend_store.h"
#include "http_context.h"
#include "services/stomp/stomp_client.h"

#include <QHash>
#include <QHttpServer>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <memory>

class BrokerPublisher;

/// @brief The reference backend for development and tests, on 127.0.0.1 only: the backend REST
/// calls under "/api/v1", the identity stand-ins under "/moph" and "/provider", the update host under
/// "/notify", the avatar pictures under "/avatar", and calls for tests and demos under "/dev".
class DevServer {
public:
    /// What the update host offers: the version in its manifest and the installer's bytes.
    struct UpdateOffer {
        QString version = QStringLiteral(OVU_VERSION);
        std::optional<qint64> buildNumber = QStringLiteral(OVU_BUILD_NUMBER).toLongLong();
        QByteArray installer;
        // Switches for tests of the client's update path (POST /dev/update).
        QString sha256 = QStringLiteral("ok");      ///< "ok", "wrong" or "missing"
        QString manifest = QStringLiteral("json");  ///< "json" or "not-json"
        QString signature = QStringLiteral("ok");   ///< "ok" or "bad"
        QString delivery = QStringLiteral("whole"); ///< "whole", "cut", "slow" or "stall"
        QString downloadUrl;                        ///< empty: the host's own installer address

        /// The offer of @p version, with a stand-in installer that says what it is.
        static UpdateOffer offering(const QString &version);
    };

    /// The settings shared with the client's configuration (same keys, see config/).
    struct Settings {
        QString databasePath = QStringLiteral(":memory:");
        bool seed = true;     ///< fill an empty database with the demo data
        StompSettings broker; ///< no URL: nothing is published
        QString mophClientId;
        QString mophClientSecret;
        QString providerClientId;
        QString providerSecretKey;
        QString redirectUri = QStringLiteral("http://127.0.0.1:8000");

        /// Reads the keys broker.*, moph.*, providerId.* and signIn.redirectUri of a configuration
        /// file; answers an error text, empty on success.
        QString load(const QString &path);
    };

    DevServer(); ///< in memory, seeded, publishing nothing
    explicit DevServer(Settings settings);
    ~DevServer();
    void setUpdateOffer(UpdateOffer offer) { m_offer = std::move(offer); }
    /// The update host's public key (32 bytes, base64), for the client's "update.publicKey".
    [[nodiscard]] QByteArray updatePublicKey() const;
    /// Listens on 127.0.0.1:@p port (0: a free port); answers the port, 0 on failure.
    quint16 listen(quint16 port);
    /// Posts a notice every @p seconds to a channel the demo person follows (0: off).
    void setDemoInterval(int seconds);

    [[nodiscard]] BackendStore &store() { return *m_store; }
    /// Sends the broker bodies of the last change (also used by the seed-free dev calls).
    void publishOutbox();

    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

private:
    using Handler = std::function<Reply(RequestContext &)>;
    struct Route {
        QHttpServerRequest::Method method;
        QRegularExpression pattern;
        bool needsToken;
        Handler handler;
    };
    /// Where a failure is asked for: the next @c count requests to @c path answer @c status.
    struct InjectedFailure {
        int status = 500;
        int count = 1;
    };

    void on(QHttpServerRequest::Method method, const QString &pattern, bool needsToken, Handler handler);
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    Reply dispatch(const QHttpServerRequest &request);
    /// A backend answer as the client receives it.
    Reply backendReply(RequestContext &context, const ApiAnswer &answer);

    void addBackendRoutes();
    void addIdentityRoutes();
    void addAvatarRoutes();
    void addUpdateRoutes();
    /// The manifest's bytes as served (and signed).
    [[nodiscard]] QByteArray manifestBytes() const;
    void addImageRoutes();
    void addDevRoutes();
    void postDemoNotice();

    Settings m_settings;
    std::unique_ptr<BackendStore> m_store;
    std::unique_ptr<BrokerPublisher> m_publisher;
    QHttpServer m_server;
    quint16 m_port = 0;
    /// The update host's Ed25519 signing key (raw private bytes), kept in the data folder.
    QByteArray m_updateKey;
    UpdateOffer m_offer;
    QList<Route> m_routes;
    QHash<QString, InjectedFailure> m_failures;
    bool m_refreshArmed = false;
    QTimer m_demoTimer;
    int m_demoCount = 0;

    // The identity stand-ins' short-lived codes and tokens (single use or expiring).
    struct Grant {
        QString accountId;
        QString redirectUri;
        qint64 expiresAtMs = 0;
    };
    QHash<QString, Grant> m_codes;
    /// The identity service's own sign-in sessions (its "moph_sso" cookie → the account): a browser
    /// that keeps the cookie is signed in again without picking an account.
    QHash<QString, QString> m_ssoSessions;
    QHash<QString, Grant> m_mophTokens;
    QHash<QString, Grant> m_providerTokens;
};
