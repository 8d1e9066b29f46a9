#include "base_service_api.h"

#include "core/cipher.h"
#include "core/json_fields.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "endpoint.h"
#include "services/overlay/overlay_service.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcApi, "API")

namespace {
bool hasSessionToken() {
    const Endpoint *endpoint = Registry::global().findIfRegistered<Endpoint>();
    return endpoint && !endpoint->jwt().isEmpty();
}
} // namespace

BaseServiceApi::BaseServiceApi(QObject *parent)
    : Controller(parent) {}

void BaseServiceApi::onInit() {
    HttpClientSettings settings;
    Registry &registry = Registry::global();
    settings.baseUrl = registry.isRegistered<Endpoint>() ? registry.find<Endpoint>()->API_URL() : QString();
    settings.contentType = "application/json";
    settings.timeoutMs = kTimeoutMs;
    settings.maxRedirects = 5;
    // Read at the moment each request is sent, so a renewal reaches every later request.
    settings.bearerToken = [] {
        Registry &r = Registry::global();
        return r.isRegistered<Endpoint>() ? r.find<Endpoint>()->jwt() : QString();
    };
    m_client.setSettings(std::move(settings));
}

QCoro::Task<ApiResponse> BaseServiceApi::send(ApiRequest request) const {
    return m_client.send(std::move(request));
}

QCoro::Task<ApiResponse> BaseServiceApi::call(std::function<ApiRequest()> build) const {
    const HttpClient client = m_client; // the provider may be closed while the call runs
    const quint64 session = Endpoint::sessionGeneration();
    bool refusedOnce = false;
    for (int renewals = 0;;) {
        ApiRequest request = build();
        const bool creates = request.createsSomething;
        // Only a request that reads may be sent again at the user's word: one that changes something
        // might then change it twice.
        const bool retryable = request.method == "GET";
        const QList<int> ownStatuses = request.answeredByCaller;
        ApiResponse response = co_await client.send(std::move(request));
        if (Endpoint::sessionGeneration() != session) {
            // Signed out meanwhile: the answer renews nothing, shows nothing and is not sent again.
            qCInfo(lcApi) << "An answer of an ended session is not acted on";
            co_return response;
        }
        if (creates && response.timedOut) {
            // Not a failure: the caller finds out whether it was made before anything is said.
            qCWarning(lcApi) << "A request that makes something timed out: its caller checks what happened";
            co_return response;
        }
        if (response.statusCode == 401 && !refusedOnce && hasSessionToken()) {
            // One refusal may be a gateway's or a proxy's, not the backend's: ending the session for it
            // would empty the alert store of invitations that exist nowhere else. Asked once more,
            // after a moment; a second refusal ends the session.
            refusedOnce = true;
            qCWarning(lcApi) << "The token was refused once; the request is sent again to confirm";
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(kRefusalRecheckMs);
            co_await pause;
            if (Endpoint::sessionGeneration() != session)
                co_return response;
            continue;
        }
        if (response.statusCode && ownStatuses.contains(*response.statusCode))
            co_return response; // the caller says what it means
        if (!co_await responseHandler(response, retryable))
            co_return response;
        if (!response.isSuccess())
            continue; // "Retry": as many times as the user asks
        if (++renewals > kMaxTokenRenewals) {
            qCWarning(lcApi) << "The token was renewed" << kMaxTokenRenewals
                             << "times in one call; using the last response as it is";
            co_return response;
        }
    }
}

namespace {
std::function<void()> &sessionEndedHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void BaseServiceApi::setSessionEndedHandler(std::function<void()> handler) {
    sessionEndedHandler() = std::move(handler);
}

QCoro::Task<bool> BaseServiceApi::responseHandler(ApiResponse response, bool retryable) {
    qCDebug(lcApi) << "Response handlering...";
    const Endpoint *endpoint = Registry::global().findIfRegistered<Endpoint>();
    if (response.statusCode == 401 && endpoint && !endpoint->jwt().isEmpty() && sessionEndedHandler()) {
        // The session is over: one word to the user and the way back to sign-in, not an error
        // dialog per request.
        static quint64 endedSession = std::numeric_limits<quint64>::max();
        if (std::exchange(endedSession, Endpoint::sessionGeneration()) != Endpoint::sessionGeneration()) {
            qCWarning(lcApi) << "The backend refused the session's token: the session ends";
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                if (const std::function<void()> &ended = sessionEndedHandler())
                    ended();
            });
        }
        co_return false;
    }
    if (response.isSuccess()) {
        const QJsonValue data = response.data();
        if (!data.isObject())
            co_return false;
        const QJsonValue token = data.toObject().value(QStringLiteral("refreshToken"));
        if (!token.isString())
            co_return false; // absent or null: this response is the one to use
        co_await updateAuthToken(token.toString());
        co_return true;
    }
    co_return co_await showDialogApi(std::move(response), retryable);
}

QCoro::Task<bool> BaseServiceApi::showDialogApi(ApiResponse response, bool retryable) {
    qCDebug(lcApi) << "Showing dialog api";
    qCWarning(lcApi).noquote() << "A call failed with status"
                               << (response.statusCode ? QString::number(*response.statusCode)
                                                       : QStringLiteral("none (no answer)"));
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(kErrorDialogDelayMs);
    co_await delay;
    QVariantMap properties;
    properties.insert(QStringLiteral("statusCode"),
                      response.statusCode ? QString::number(*response.statusCode) : QStringLiteral("null"));
    properties.insert(QStringLiteral("statusText"), json::withoutBidiControls(response.statusText));
    properties.insert(QStringLiteral("retryable"), retryable);
    // Calls that fail alike while the backend is down say so once, not once per call.
    OverlayService &overlays = OverlayService::global();
    if (overlays.isDialogOpen(QStringLiteral("ApiErrorDialog"), properties)) {
        qCInfo(lcApi) << "The same error is already shown; no second dialog";
        co_return false;
    }
    const QVariant answer = co_await overlays.dialog(QStringLiteral("ApiErrorDialog"), properties);
    const bool retry = retryable && answer.toString() == QLatin1String("retry");
    if (retry)
        qCInfo(lcApi) << "Retry: the request is sent again";
    co_return retry;
}

QCoro::Task<> BaseServiceApi::updateAuthToken(QString token) {
    if (Preferences *preferences = Preferences::global()) {
        if (!preferences->setString(QLatin1String(Preferences::kJwt), encryptMyData(token)))
            qCWarning(lcApi) << "The renewed token could not be stored; it holds for this run only";
    }
    Registry &registry = Registry::global();
    if (registry.isRegistered<Endpoint>())
        registry.find<Endpoint>()->setJwt(token);
    co_return;
}
