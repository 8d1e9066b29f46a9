#pragma once

#include "core/controller.h"
#include "http_client.h"

/// @brief The backend client every module's provider is a kind of: base address API_URL, JSON bodies,
/// an 8-second time-out, at most 5 redirects, and "Authorization: Bearer <jwt>" on every request.
///
/// call() is the usual calling pattern: send, let responseHandler look at the answer (a renewed token
/// is stored and the request built and sent again; a failure shows the "API Error" dialog), and give
/// the final answer to the caller. send() sends once, with neither renewal nor dialog.
class APP_EXPORT BaseServiceApi : public Controller {
    Q_OBJECT
public:
    /// Renewals of the token within one call; a backend that renews on every answer would otherwise
    /// keep the call going forever.
    static constexpr int kMaxTokenRenewals = 3;
    static constexpr int kTimeoutMs = 8000;
    static constexpr int kErrorDialogDelayMs = 1000;
    /// The pause before a request whose token was refused once is sent again to confirm it.
    static constexpr int kRefusalRecheckMs = 500;

    explicit BaseServiceApi(QObject *parent = nullptr);

    void onInit() override;

    /// Sends @p request once.
    [[nodiscard]] QCoro::Task<ApiResponse> send(ApiRequest request) const;
    /// Sends the request @p build makes, through responseHandler, again after each renewal of the
    /// token (at most kMaxTokenRenewals times), and answers the last response. A 401 for the
    /// session's token is confirmed first: the request goes once more, kRefusalRecheckMs later, and
    /// only a second refusal reaches responseHandler (which ends the session).
    [[nodiscard]] QCoro::Task<ApiResponse> call(std::function<ApiRequest()> build) const;

    /// True when the request must be sent again: the token was renewed, or (for a @p retryable
    /// request) the user pressed "Retry" in the error dialog, which it shows (and waits for) for any
    /// status but 200 and 201.
    [[nodiscard]] static QCoro::Task<bool> responseHandler(ApiResponse response, bool retryable = false);
    /// Shows the "API Error" dialog a second after the failure; resolves when it is closed, with
    /// whether "Retry" was pressed (offered for a @p retryable request only).
    static QCoro::Task<bool> showDialogApi(ApiResponse response, bool retryable = false);
    /// Stores @p token encrypted under "jwt" and makes it the session's token.
    static QCoro::Task<> updateAuthToken(QString token);

    [[nodiscard]] const HttpClient &client() const { return m_client; }

    /// What happens when the backend refuses the session's token (401 while signed in: revoked, or
    /// expired and not renewed): set once at start-up by the layer that can end the session. It runs
    /// once per session, after the answer was handled, in place of the "API Error" dialog; without
    /// one the dialog shows as for any failure.
    static void setSessionEndedHandler(std::function<void()> handler);

private:
    HttpClient m_client;
};
