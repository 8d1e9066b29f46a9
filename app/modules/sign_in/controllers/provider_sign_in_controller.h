#pragma once

#include "core/export.h"
#include "data/provider_account_model.h"

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

struct AppConfig;

/// @brief The settings of the MOPH identity service and the Provider ID service, and the three
/// identity calls of the sign-in. Each call goes through a fresh client without a time-out; any
/// answer but the documented success, a body that is not a JSON object, or a failed request gives
/// nothing. Codes, tokens, the client secret and the secret key never reach the log.
class APP_EXPORT ProviderSignInController : public QObject {
    Q_OBJECT
public:
    explicit ProviderSignInController(QObject *parent = nullptr);
    /// Takes the six identity settings (and the redirect URI) from @p config.
    void configure(const AppConfig &config);

    [[nodiscard]] const QUrl &mophBaseUrl() const { return m_mophBaseUrl; }
    [[nodiscard]] const QString &mophClientId() const { return m_mophClientId; }
    [[nodiscard]] const QUrl &redirectUri() const { return m_redirectUri; }

    /// The MOPH access token for an authorization @p code.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getMophTokenProvider(QString code) const;
    /// The provider token for a MOPH access token.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getProviderToken(QString mophAccessToken) const;
    /// The staff profile of the provider token's person.
    [[nodiscard]] QCoro::Task<std::optional<ProviderAcount>>
    getProviderProfileStaff(QString providerToken) const;

private:
    QUrl m_mophBaseUrl;
    QString m_mophClientId;
    QString m_mophClientSecret;
    QUrl m_providerIdBaseUrl;
    QString m_providerIdClientId;
    QString m_providerIdSecretKey;
    QUrl m_redirectUri;
};
