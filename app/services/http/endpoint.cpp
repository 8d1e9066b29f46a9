/*
 * Keeps the bearer token and a process-wide count of ended sessions, which a call in flight
 * compares to notice a sign-out.
 */
#include "endpoint.h"

#include "core/app_config.h"

Endpoint::Endpoint(QObject *parent)
    : Controller(parent) {}

void Endpoint::setJwt(const QString &jwt) {
    if (m_jwt == jwt)
        return;
    m_jwt = jwt;
    Q_EMIT jwtChanged();
}

namespace {
quint64 g_sessionGeneration = 0;
} // namespace

void Endpoint::endSession() {
    // Counted before the token is cleared, so slots run by jwtChanged already see the new number.
    ++g_sessionGeneration;
    setJwt(QString());
}

quint64 Endpoint::sessionGeneration() {
    return g_sessionGeneration;
}

QString Endpoint::API_URL() const {
    // Built once: later changes of the configuration do not reach it.
    if (m_apiUrl.isEmpty()) {
        const AppConfig &c = AppConfig::global();
        m_apiUrl = c.backendScheme + QStringLiteral("://") + c.backendHost + QLatin1Char(':') +
                   QString::number(c.backendPort) + QStringLiteral("/api/v1");
    }
    return m_apiUrl;
}

QString Endpoint::IMAGE_URL() const {
    return API_URL() + QStringLiteral("/upload-images");
}
