#pragma once

#include "export.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// @brief The three layouts, chosen by the window's width in logical pixels.
enum class DeviceSize { mobile, tablet, desktop };

/// Below 479: mobile; 479 up to below 991: tablet; 991 and more: desktop.
APP_EXPORT DeviceSize deviceSizeFor(double width);

/// The list's elements with @p separator between each two (none before the first or after the last).
template <class T> QList<T> divide(const QList<T> &items, const T &separator) {
    QList<T> out;
    if (items.isEmpty())
        return out;
    out.reserve(items.size() * 2 - 1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(items.at(i));
    }
    return out;
}

/// "yyyy-MM-dd" of @p dateTime; empty for nothing.
APP_EXPORT QString dateTimeFormat(const std::optional<QDateTime> &dateTime);
/// The width of @p text on one line in @p font; nothing for no text.
APP_EXPORT std::optional<qreal> getTextWidth(const QString &text, const QFont &font);

/// The avatar service's picture of @p seed in @p style ("bottts-neutral" for channels, "initials" for
/// persons): the service address + "/9.x/" + style + "/svg?size=1&radius=50&seed=" + seed. The seed
/// goes in as it is (the service's other clients send it so, and the pictures must match theirs).
APP_EXPORT QUrl avatarUrl(const QString &style, const QString &seed);

/// @brief The helpers above for the screens.
class APP_EXPORT UiUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    /// "mobile", "tablet" or "desktop" for a window @p width wide.
    Q_INVOKABLE static QString deviceSize(double width);
    /// The one-line width of @p text in Sarabun of @p pixelSize and @p weight (QFont::Weight).
    Q_INVOKABLE static qreal textWidth(const QString &text, int pixelSize, int weight = 400);
    Q_INVOKABLE static QString formatDate(const QDateTime &dateTime);
    /// The avatar picture of a channel (its name).
    Q_INVOKABLE static QUrl channelAvatar(const QString &channelName);
    /// The avatar picture of a person (the English display name).
    Q_INVOKABLE static QUrl personAvatar(const QString &displayNameEn);
    /// Notice text without its Markdown marks (the followed-channel previews), from at most the first
    /// kPreviewSourceChars characters of @p text.
    Q_INVOKABLE static QString cleanMarkdown(const QString &text);
    /// A notice's Markdown as rich text for the feed, from at most the first @p maxChars characters:
    /// HTML written inside the notice is shown as text, never interpreted.
    Q_INVOKABLE static QString noticeHtml(const QString &markdown, int maxChars);

    /// The text box after the toolbar's Markdown mark @p kind went in at the selection: {"text",
    /// "selectionStart", "selectionEnd"}.
    Q_INVOKABLE static QVariantMap insertMarkdownMark(const QString &text, int start, int end,
                                                      const QString &kind);

    /// The part of a notice a list preview is made from: two lines never need more.
    static constexpr qsizetype kPreviewSourceChars = 600;
    /// Opens a link of a notice in the default browser: http and https only. Answers whether it did.
    Q_INVOKABLE static bool openLink(const QString &link);
    /// Whether @p link is a web address with a host (the only links a notice may open).
    [[nodiscard]] static bool isWebLink(const QString &link);
};
