/*
 * Turns raw values into what the screens show: layout names, dates, text widths, avatar addresses
 * and notice text as HTML. Most of the QML helpers are thin wrappers over the free functions,
 * while the notice conversion does its own work on a QTextDocument and keeps its results in a
 * cache shared by all calls. Links pass one web-address check before they reach the desktop. The
 * two small objects at the centre do their work in property setters, where an unchanged value ends
 * the call early.
 */
#include "screen_utils.h"

#include "app_config.h"
#include "markdown_text.h"
#include "notice_pictures.h"

#include "logging.h"

#include <QDesktopServices>

#include <QCache>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

DeviceSize deviceSizeFor(double width) {
    if (width < 479)
        return DeviceSize::mobile;
    // Relies on the test above having taken the narrower widths: 479 fails that one and passes
    // this one, so it is a tablet, while 991 fails both.
    if (width < 991)
        return DeviceSize::tablet;
    return DeviceSize::desktop;
}

QString dateTimeFormat(const std::optional<QDateTime> &dateTime) {
    if (!dateTime || !dateTime->isValid())
        return {};
    return dateTime->toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<qreal> getTextWidth(const QString &text, const QFont &font) {
    // Null and empty differ here: a null string gives no width, an empty one that is not null is
    // measured as 0.
    if (text.isNull())
        return std::nullopt;
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString UiUtils::deviceSize(double width) {
    switch (deviceSizeFor(width)) {
    case DeviceSize::mobile:
        return QStringLiteral("mobile");
    case DeviceSize::tablet:
        return QStringLiteral("tablet");
    case DeviceSize::desktop:
        break;
    }
    return QStringLiteral("desktop");
}

qreal UiUtils::textWidth(const QString &text, int pixelSize, int weight) {
    QFont font(QStringLiteral("Sarabun"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return getTextWidth(text, font).value_or(0);
}

QString UiUtils::formatDate(const QDateTime &dateTime) {
    return dateTimeFormat(dateTime.isValid() ? std::optional<QDateTime>(dateTime) : std::nullopt);
}

QUrl avatarUrl(const QString &style, const QString &seed) {
    QString base = AppConfig::global().avatarBaseUrl.toString();
    // Strips every trailing slash, so a base ending in two still gives a path that starts with
    // one. In the seed, "A&B" becomes "A%26B" and stays a single value.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The seed is a person's or a channel's name: it is one query value, never more of the address.
    return QUrl(base + QStringLiteral("/9.x/") + style + QStringLiteral("/svg?size=1&radius=50&seed=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(seed)),
                QUrl::StrictMode);
}

QUrl UiUtils::channelAvatar(const QString &channelName) {
    return avatarUrl(QStringLiteral("bottts-neutral"), channelName);
}

QUrl UiUtils::personAvatar(const QString &displayNameEn) {
    return avatarUrl(QStringLiteral("initials"), displayNameEn);
}

void AvatarSource::setKind(Kind kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

void AvatarSource::setSeed(const QString &seed) {
    if (seed == m_seed)
        return;
    m_seed = seed;
    update();
}

// All three properties notify through urlChanged, so one signal covers a change of kind or seed.
// The url stays empty until a setter first sees a different value.
void AvatarSource::update() {
    m_url = m_kind == Person ? UiUtils::personAvatar(m_seed) : UiUtils::channelAvatar(m_seed);
    Q_EMIT urlChanged();
}

void Relayout::setTarget(QObject *target) {
    if (target == m_target)
        return;
    // Setting a target lays nothing out by itself; that waits for the next change of active from
    // false to true.
    m_target = target;
    Q_EMIT targetChanged();
}

void Relayout::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    // The direct call finishes the layout before activeChanged is emitted, so its handlers see the
    // new size.
    if (active && m_target)
        QMetaObject::invokeMethod(m_target, "forceLayout", Qt::DirectConnection);
    Q_EMIT activeChanged();
}

QVariantMap UiUtils::insertMarkdownMark(const QString &text, int start, int end, const QString &kind) {
    // The leading :: selects the free function; without it the name would mean this member.
    const MarkedText marked = ::insertMarkdownMark(text, start, end, kind);
    return {{QStringLiteral("text"), marked.text},
            {QStringLiteral("selectionStart"), marked.selectionStart},
            {QStringLiteral("selectionEnd"), marked.selectionEnd}};
}

QString UiUtils::cleanMarkdown(const QString &text) {
    return markdownPreview(text.left(kPreviewSourceChars));
}

QString UiUtils::noticeHtml(const QString &markdown, int maxChars, const QColor &linkColor) {
    // A feed shows the same notices again as it scrolls: their conversions are kept for a while, one
    // per notice and link colour (the light and the dark theme).
    static QCache<QString, QString> converted(200);
    // QString::left returns the whole string for a negative length, so a negative limit is raised
    // to 0.
    const QString source = markdown.left(std::max(0, maxChars));
    // The key holds the shortened text: limits of 500 and 1000 share one entry for a notice of 300
    // characters.
    const QString key = (linkColor.isValid() ? linkColor.name() : QString()) + QChar(0) + source;
    if (const QString *hit = converted.object(key))
        return *hit;
    QTextDocument document;
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    document.setDefaultFont(font);
    document.setMarkdown(source, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                 QTextDocument::MarkdownNoHTML));
    QTextCharFormat link;
    link.setForeground(linkColor);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text in one character format, so one test decides for the
            // whole run.
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // Whoever wrote the notice chose the picture's address: it goes through the notice pictures'
            // checks (configured web hosts, size caps, a placeholder for a refused one), never straight
            // to the screens' loader, which reads local files on the interface thread.
            if (format.isImageFormat()) {
                QTextImageFormat picture = format.toImageFormat();
                picture.setName(NoticePictures::sourceOf(picture.name(), true));
                cursor.setCharFormat(picture);
            } else if (format.isAnchor() && linkColor.isValid()) {
                // Merging changes the foreground only and keeps the link's address and weight. A
                // picture inside a link takes the branch above and gets no link colour.
                cursor.mergeCharFormat(link);
            }
        }
    }
    auto *html = new QString(document.toHtml());
    // Copied before the insert, because the cache then owns the string and may delete it. Each
    // entry costs 1, so the limit of 200 counts conversions, not bytes.
    const QString result = *html;
    converted.insert(key, html, 1);
    return result;
}

QString UiUtils::noticePicture(const QString &address) {
    return NoticePictures::sourceOf(address, false);
}

void UiUtils::redrawText(QObject *textEdit) {
    if (!textEdit)
        return;
    // The slot that marks every block for drawing; without it (another Qt), setting the colour again
    // does the same.
    if (QMetaObject::invokeMethod(textEdit, "updateWholeDocument", Qt::DirectConnection))
        return;
    const QVariant color = textEdit->property("color");
    // Writing the same colour again would change nothing, so it goes through transparent first.
    textEdit->setProperty("color", QColor(Qt::transparent));
    textEdit->setProperty("color", color);
}

bool UiUtils::isWebLink(const QString &link) {
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A link without a scheme, a "mailto:" link and "http:" with no host all fail here.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool UiUtils::openLink(const QString &link) {
    if (!isWebLink(link)) {
        qCWarning(lcMain).noquote() << "A notice link that is not a web address was not opened:"
                                    << QUrl(link).scheme();
        return false;
    }
    // Parsed in the same strict mode as the check, so the address opened is the one that passed.
    // The answer is also false when the desktop could not open it.
    return QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}
