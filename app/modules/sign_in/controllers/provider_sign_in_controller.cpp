/*
 * Turns an authorization code into a staff profile in three POST calls, each fed by the one
 * before: code to MOPH access token, access token to provider token, provider token to profile.
 * Each call builds its own client, passes the answer through successBody() and reports a failure
 * as an empty optional after logging it. configure() has to run first, because the addresses and
 * credentials are plain members that start out empty.
 */
#include "provider_sign_in_controller.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "services/http/http_client.h"

#include <QJsonObject>

namespace {

/// An identity service that stops answering ends the sign-in after this long without a byte, with
/// the failure snackbar, instead of leaving the busy overlay up for ever.
constexpr int kIdentityTimeoutMs = 30000;

/// A fresh general client: JSON bodies, the identity time-out, optionally a bearer token.
HttpClient identityClient(std::optional<QString> bearer = std::nullopt) {
    HttpClientSettings settings;
    settings.contentType = "application/json";
    settings.timeoutMs = kIdentityTimeoutMs;
    // The settings take a function, so the token is copied into the closure and no longer depends
    // on the optional passed in.
    if (bearer)
        settings.bearerToken = [token = *bearer] { return token; };
    return HttpClient(std::move(settings));
}

// The base loses its trailing slash because the paths bring their own: /idp/ and /api/v1/token
// give /idp/api/v1/token, with no double slash.
QString joined(const QUrl &base, const char *path) {
    QString text = base.toString(QUrl::StripTrailingSlash);
    return text + QLatin1String(path);
}

/// The answer's JSON object when @p member holds the number 200; otherwise logs why and gives nothing.
std::optional<QJsonObject> successBody(const ApiResponse &response, const char *member, const char *call) {
    // An absent status code ends here, so the lines below may dereference it.
    if (!response.statusCode) {
        qCWarning(lcSignIn).noquote()
            << QStringLiteral("error: %1: %2").arg(QLatin1String(call), response.statusText);
        return std::nullopt;
    }
    if (!response.body.isObject()) {
        qCWarning(lcSignIn).noquote() << QStringLiteral("error: %1 answered %2 without a JSON object")
                                             .arg(QLatin1String(call))
                                             .arg(*response.statusCode);
        return std::nullopt;
    }
    const QJsonObject body = response.body.toObject();
    const QJsonValue success = body.value(QLatin1String(member));
    // The number inside the body decides, not the HTTP status, which is only logged: 200 passes,
    // while 201 fails and so does the string "200", which is no JSON number.
    if (!success.isDouble() || success.toDouble() != 200) {
        qCWarning(lcSignIn).noquote()
            << QStringLiteral("error: %1 answered %2 (%3: %4)")
                   .arg(QLatin1String(call))
                   .arg(*response.statusCode)
                   .arg(QLatin1String(member),
                        success.isDouble() ? QString::number(success.toDouble()) : QStringLiteral("absent"));
        return std::nullopt;
    }
    return body;
}

/// The "access_token" under "data" of a successful answer of @p call; with @p numberToo, a number
/// is taken as its text. Nothing, with a log line, when there is none.
std::optional<QString> accessToken(const QJsonObject &body, const char *call, bool numberToo) {
    // A missing "data" becomes an empty object and then an undefined value, so it ends at the
    // empty-text check below without a test of its own.
    const QJsonValue token =
        body.value(QStringLiteral("data")).toObject().value(QStringLiteral("access_token"));
    // Stays empty for a wrong type as for an empty string, so one check covers both. toInteger()
    // keeps a long number in plain digits, where formatting the double could give an exponent.
    QString text;
    if (token.isString())
        text = token.toString();
    else if (numberToo && token.isDouble())
        text = QString::number(token.toInteger());
    if (text.isEmpty()) {
        qCWarning(lcSignIn).noquote()
            << QStringLiteral("error: %1: the answer has no access_token").arg(QLatin1String(call));
        return std::nullopt;
    }
    return text;
}

} // namespace

ProviderSignInController::ProviderSignInController(QObject *parent)
    : QObject(parent) {}

void ProviderSignInController::configure(const AppConfig &config) {
    m_mophBaseUrl = config.mophBaseUrl;
    m_mophClientId = config.mophClientId;
    m_mophClientSecret = config.mophClientSecret;
    m_providerIdBaseUrl = config.providerIdBaseUrl;
    m_providerIdClientId = config.providerIdClientId;
    m_providerIdSecretKey = config.providerIdSecretKey;
    m_redirectUri = config.signInRedirectUri;
}

// The code is taken by value, as are the tokens of the other calls: the coroutine keeps its own
// copy across the wait, where a reference could be left dangling.
QCoro::Task<std::optional<QString>> ProviderSignInController::getMophTokenProvider(QString code) const {
    JsonFields body;
    body.insert(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    body.insert(QStringLiteral("code"), code);
    // OAuth expects the same redirect address here as in the authorization request; both are read
    // from m_redirectUri.
    body.insert(QStringLiteral("redirect_uri"), m_redirectUri.toString());
    body.insert(QStringLiteral("client_id"), m_mophClientId);
    body.insert(QStringLiteral("client_secret"), m_mophClientSecret);
    // A local of the coroutine, so the client stays alive until send() has answered.
    const HttpClient client = identityClient();
    const ApiResponse response =
        co_await client.send(ApiRequest::post(joined(m_mophBaseUrl, "/api/v1/token"), body));
    const auto ok = successBody(response, "status_code", "MOPH token");
    co_return ok ? accessToken(*ok, "MOPH token", false) : std::nullopt;
}

// Success is read from "status" here, where the MOPH call reads "status_code".
QCoro::Task<std::optional<QString>>
ProviderSignInController::getProviderToken(QString mophAccessToken) const {
    JsonFields body;
    body.insert(QStringLiteral("client_id"), m_providerIdClientId);
    body.insert(QStringLiteral("secret_key"), m_providerIdSecretKey);
    body.insert(QStringLiteral("token_by"), QStringLiteral("Health ID"));
    body.insert(QStringLiteral("token"), mophAccessToken);
    const HttpClient client = identityClient();
    const ApiResponse response =
        co_await client.send(ApiRequest::post(joined(m_providerIdBaseUrl, "/api/v1/services/token"), body));
    const auto ok = successBody(response, "status", "Provider ID token");
    // Taken as text, whatever JSON type it came as.
    co_return ok ? accessToken(*ok, "Provider ID token", true) : std::nullopt;
}

QCoro::Task<std::optional<ProviderAcount>>
ProviderSignInController::getProviderProfileStaff(QString providerToken) const {
    JsonFields body;
    body.insert(QStringLiteral("client_id"), m_providerIdClientId);
    body.insert(QStringLiteral("secret_key"), m_providerIdSecretKey);
    // The provider token travels as the client's bearer token and not as a body field.
    const HttpClient client = identityClient(providerToken);
    const ApiResponse response = co_await client.send(
        ApiRequest::post(joined(m_providerIdBaseUrl, "/api/v1/services/moph-idp/profile-staff"), body));
    const auto ok = successBody(response, "status", "staff profile");
    if (!ok)
        co_return std::nullopt;
    // Tested before use, since toObject() would turn a missing record into an empty one and hide
    // the cause.
    const QJsonValue data = ok->value(QStringLiteral("data"));
    if (!data.isObject()) {
        qCWarning(lcSignIn) << "error: staff profile: the answer has no data object";
        co_return std::nullopt;
    }
    // A record that cannot be read becomes an empty result like the other failures, so RecordError
    // does not reach the awaiting caller.
    try {
        co_return ProviderAcount::fromJson(data.toObject());
    } catch (const RecordError &e) {
        qCWarning(lcSignIn).noquote() << "Error:" << e.what();
        co_return std::nullopt;
    }
}
