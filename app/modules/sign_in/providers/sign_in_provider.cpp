#include "sign_in_provider.h"

#include "core/registry.h"
#include "services/http/endpoint.h"

SignInProvider::SignInProvider(QObject *parent)
    : Controller(parent) {}

void SignInProvider::onInit() {
    HttpClientSettings settings; // the general defaults: 5 s, JSON in UTF-8, no token
    Registry &registry = Registry::global();
    if (registry.isRegistered<Endpoint>())
        settings.baseUrl = registry.find<Endpoint>()->API_URL();
    m_client.setSettings(std::move(settings));
}
