/*
 * Posts a sign-in to the backend through an HTTP client of its own. onInit() has to run before
 * signInWithProviderID(), because the request names only a path and the base URL is set there from
 * the registered endpoint.
 */
#include "sign_in_provider.h"

#include "core/registry.h"
#include "services/http/endpoint.h"

#include <QJsonArray>

SignInProvider::SignInProvider(QObject *parent)
    : Controller(parent) {}

void SignInProvider::onInit() {
    HttpClientSettings settings; // the general defaults: 5 s, JSON in UTF-8, no token
    Registry &registry = Registry::global();
    if (registry.isRegistered<Endpoint>())
        settings.baseUrl = registry.find<Endpoint>()->API_URL();
    m_client.setSettings(std::move(settings));
}

// The arguments are taken by value so that they live in the coroutine's frame; references to a
// caller's temporaries could dangle once the call suspends.
QCoro::Task<ApiResponse> SignInProvider::signInWithProviderID(QString accessToken, QStringList hospitalCodes,
                                                              QString nameTh, QString nameEn) const {
    JsonFields body;
    body.insert(QStringLiteral("accessToken"), accessToken);
    body.insert(QStringLiteral("nameTh"), nameTh);
    body.insert(QStringLiteral("nameEn"), nameEn);
    body.insert(QStringLiteral("hospitalCode"), QJsonArray::fromStringList(hospitalCodes));
    co_return co_await m_client.send(ApiRequest::post(QStringLiteral("/sign-in-with-provider-id"), body));
}
