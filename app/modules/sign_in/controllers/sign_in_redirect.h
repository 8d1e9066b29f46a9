#pragma once

// Shared by the client and its sign-in browser program: which navigation ends a sign-in.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace signInRedirect {

/// The redirect that ends the sign-in started with @p state: a non-empty authorization code and the
/// same state. Any other navigation is loaded as usual.
inline bool isRedirect(const QUrl &url, const QString &state) {
    if (state.isEmpty())
        return false;
    const QUrlQuery query(url);
    return !query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).isEmpty() &&
           query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state;
}

} // namespace signInRedirect
