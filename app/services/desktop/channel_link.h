#pragma once

#include "core/export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// @brief A link that opens a followed channel: "ovu-notification://channel/<id>?type=<1|2>", as the
/// desktop hands it to the client (a click in a mail or a web page) and as the feed's menu copies it.
struct APP_EXPORT ChannelLink {
    static constexpr auto kScheme = "ovu-notification";
    /// The longest link taken; anything longer is not one of ours.
    static constexpr int kMaxLength = 200;

    qint64 channelId = 0;
    qint64 channelTypeId = 0;

    /// The link's text.
    [[nodiscard]] QString text() const;
    /// The link @p text names, read strictly: the scheme, the host "channel", a path of one positive
    /// decimal id, one query item "type" of 1 or 2, and nothing else (no user, port, fragment or
    /// other item). Anything else is not a link.
    [[nodiscard]] static std::optional<ChannelLink> parse(const QString &text);
    /// Whether @p argument is meant as a link of ours (its scheme), well formed or not.
    [[nodiscard]] static bool looksLikeOne(const QString &argument);
};

/// Makes the desktop hand channel links to @p executable (with @p arguments before the link). On
/// Linux the desktop entry and the package register the scheme, so nothing is written; on Windows
/// the current user's classes name the program. Answers whether the registration stands.
APP_EXPORT bool registerChannelLinkScheme(const QString &executable, const QStringList &arguments);

/// What opening a link does (the layer above the features sets it at start-up).
using ChannelLinkHandler = std::function<void(const ChannelLink &link)>;
APP_EXPORT void setChannelLinkHandler(ChannelLinkHandler handler);
/// Hands every link among @p arguments (a start's, or those a later start handed over) to the
/// handler; one that is not well formed does nothing but log one line. Answers how many were opened.
APP_EXPORT int openChannelLinks(const QStringList &arguments);
