#pragma once

#include "export.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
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
    /// Notice text without its Markdown marks on one line (the followed-channel previews), from at most the
    /// first kPreviewSourceChars characters of @p text.
    Q_INVOKABLE static QString cleanMarkdown(const QString &text);
    /// A notice's Markdown as rich text for the feed, from at most the first @p maxChars characters:
    /// HTML written inside the notice is shown as text, never interpreted. Links are drawn in
    /// @p linkColor (the theme's; left as the toolkit draws them when it is not valid).
    Q_INVOKABLE static QString noticeHtml(const QString &markdown, int maxChars,
                                          const QColor &linkColor = {});

    /// A notice's own picture at @p address, through the notice pictures' checks.
    Q_INVOKABLE static QString noticePicture(const QString &address);
    /// Draws @p textEdit's whole text again. A rich-text TextEdit lays its text out again when a
    /// picture of it has loaded (its height grows) but keeps drawing what it drew before, without the
    /// picture; its view calls this when the height changes.
    Q_INVOKABLE static void redrawText(QObject *textEdit);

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

/// @brief The avatar picture of a channel or a person as a property: a picture binds its source to
/// url, and a list row reused for another channel only sets the seed.
///
/// The same address as UiUtils::channelAvatar and personAvatar, without a call of a script method
/// (each call makes a script object, and a burst of notices reuses rows hundreds of times a second).
class APP_EXPORT AvatarSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY urlChanged FINAL)
    /// The channel's name, or the person's English display name.
    Q_PROPERTY(QString seed READ seed WRITE setSeed NOTIFY urlChanged FINAL)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged FINAL)
public:
    enum Kind { Channel, Person };
    Q_ENUM(Kind)

    using QObject::QObject;

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] QString seed() const { return m_seed; }
    void setSeed(const QString &seed);
    [[nodiscard]] QUrl url() const { return m_url; }

Q_SIGNALS:
    void urlChanged();

private:
    void update();

    Kind m_kind = Channel;
    QString m_seed;
    QUrl m_url;
};

/// @brief Lays out a positioner (a Column, a Row) at once each time active turns true, not at the
/// next frame: a list row reused for another entry knows its height before the list places it.
///
/// A property to set, not a script call of forceLayout(): each such call makes a script object, and
/// a burst of notices reuses rows hundreds of times a second.
class APP_EXPORT Relayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged FINAL)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
public:
    using QObject::QObject;

    [[nodiscard]] QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void targetChanged();
    void activeChanged();

private:
    QPointer<QObject> m_target;
    bool m_active = true;
};
