/*
 * Reads and writes the links that open a channel. openChannelLinks() takes program arguments,
 * passes over those without the scheme, checks the rest with parse() and gives each good link to
 * the one handler the process keeps. The handler must be set before links are opened, since a link
 * that finds none is not kept for later.
 */
#include "channel_link.h"

#include "core/logging.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {
ChannelLinkHandler &linkHandler() {
    static ChannelLinkHandler handler;
    return handler;
}
} // namespace

QString ChannelLink::text() const {
    return QStringLiteral("%1://channel/%2?type=%3")
        .arg(QLatin1String(kScheme))
        .arg(channelId)
        .arg(channelTypeId);
}

bool ChannelLink::looksLikeOne(const QString &argument) {
    return argument.startsWith(QLatin1String(kScheme) + QLatin1Char(':'), Qt::CaseInsensitive);
}

std::optional<ChannelLink> ChannelLink::parse(const QString &text) {
    if (text.size() > kMaxLength || !looksLikeOne(text))
        return std::nullopt;
    // QUrl puts the scheme and host in lower case, so the exact comparisons below accept a scheme
    // that looksLikeOne() matched in any case.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(kScheme) || url.host() != QLatin1String("channel") ||
        !url.userInfo().isEmpty() || url.port() != -1 || url.hasFragment() || !url.hasQuery())
        return std::nullopt;
    // Up to 18 digits: every such id fits a 64-bit integer.
    static const QRegularExpression idPath(QStringLiteral("^/([1-9][0-9]{0,17})$"));
    const QRegularExpressionMatch id = idPath.match(url.path(QUrl::FullyEncoded));
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    // An id of 0 or 042 fails for its first digit, and a repeated type item fails the count.
    if (!id.hasMatch() || items.size() != 1 || items.constFirst().first != QLatin1String("type") ||
        (items.constFirst().second != QLatin1String("1") && items.constFirst().second != QLatin1String("2")))
        return std::nullopt;
    return ChannelLink{id.captured(1).toLongLong(), items.constFirst().second.toLongLong()};
}

void setChannelLinkHandler(ChannelLinkHandler handler) {
    linkHandler() = std::move(handler);
}

int openChannelLinks(const QStringList &arguments) {
    int opened = 0;
    for (const QString &argument : arguments) {
        if (!ChannelLink::looksLikeOne(argument))
            continue;
        const std::optional<ChannelLink> link = ChannelLink::parse(argument);
        if (!link) {
            // The link came from outside: its length only.
            qCWarning(lcDesktop).noquote()
                << QStringLiteral("A link that is not a channel link was ignored (%1 characters)")
                       .arg(argument.size());
            continue;
        }
        qCInfo(lcDesktop) << "A channel link opens channel" << link->channelId << "of type"
                          << link->channelTypeId;
        // Only a link given to a handler counts as opened.
        if (const ChannelLinkHandler &handler = linkHandler()) {
            handler(*link);
            ++opened;
        }
    }
    return opened;
}
