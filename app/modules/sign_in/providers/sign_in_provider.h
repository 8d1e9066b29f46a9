#pragma once

#include "core/controller.h"
#include "services/http/http_client.h"

/// @brief The backend sign-in call: the one backend client without a token header, with the general
/// client defaults (5 seconds, "application/json; charset=utf-8") and no shared response handling.
class APP_EXPORT SignInProvider : public Controller {
    Q_OBJECT
public:
    explicit SignInProvider(QObject *parent = nullptr);

    void onInit() override;

    [[nodiscard]] const HttpClient &client() const { return m_client; }

    /// POST "/sign-in-with-provider-id" with the MOPH access token, the facility codes and the names;
    /// resolves to the raw response.
    [[nodiscard]] QCoro::Task<ApiResponse> signInWithProviderID(QString accessToken,
                                                                QStringList hospitalCodes, QString nameTh,
                                                                QString nameEn) const;

private:
    HttpClient m_client;
};
