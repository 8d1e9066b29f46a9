/*
 * Builds avatar images as SVG text from a style name and a seed string, with no stored state or
 * randomness, so equal arguments give equal bytes. The seed is hashed once, and separate bytes of
 * the hash pick the background colour and, for the robot style, the facial features. The initials
 * style also draws letters taken from the seed itself, escaped before they enter the markup.
 */
#include "avatar.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

// The hash selects an entry by remainder, so adding, removing or reordering colours changes the
// avatars of existing seeds.
const char *const kPalette[] = {"#F48535", "#2E7D32", "#1565C0", "#6A1B9A", "#C62828",
                                "#00838F", "#EF6C00", "#4E342E", "#37474F", "#AD1457"};

QByteArray digest(const QString &seed) {
    return QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256);
}

QString escapeXml(QString text) {
    // The ampersand goes first; replaced later, it would turn an already produced &lt; into
    // &amp;lt;.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
}

QString frame(int radiusPercent, const char *fill) {
    // On the 100-unit square, 50 already gives a full circle, so values outside 0 to 50 are
    // clamped.
    const int r = qBound(0, radiusPercent, 50);
    return QStringLiteral(R"(<rect width="100" height="100" rx="%1" ry="%1" fill="%2"/>)")
        .arg(r)
        .arg(QLatin1String(fill));
}

} // namespace

namespace avatar {

// Takes the first character of at most two words: "anna b. smith" gives "AB", "anna" gives "A",
// and a blank seed gives an empty string.
QString initials(const QString &seed) {
    const QStringList words = seed.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (const QString &word : words) {
        if (out.size() == 2)
            break;
        out += word.at(0).toUpper();
    }
    return out;
}

QByteArray svg(const QString &style, const QString &seed, int radiusPercent) {
    const QByteArray h = digest(seed);
    // The cast keeps the index non-negative where char is signed: byte 0xFF counts as 255 and
    // picks entry 5.
    const char *fill = kPalette[quint8(h[0]) % std::size(kPalette)];
    QString body;
    if (style == QLatin1String("initials")) {
        body = frame(radiusPercent, fill) +
               QStringLiteral(
                   R"(<text x="50" y="50" dy=".35em" text-anchor="middle" font-family="Sarabun, sans-serif" )"
                   R"(font-size="42" font-weight="600" fill="#FFFFFF">%1</text>)")
                   .arg(escapeXml(initials(seed)));
    } else if (style == QLatin1String("bottts-neutral")) {
        // A robot face: eyes, mouth and antenna chosen by the seed's bytes.
        const int eyeShape = quint8(h[1]) % 3;
        const int mouth = quint8(h[2]) % 3;
        // Ranges from 14 to 21, so the eye centres lie between 36/64 and 29/71, symmetric about x
        // = 50.
        const int eyeGap = 14 + quint8(h[3]) % 8;
        QString eyes;
        for (const int cx : {50 - eyeGap, 50 + eyeGap}) {
            if (eyeShape == 0)
                eyes +=
                    QStringLiteral(
                        R"(<circle cx="%1" cy="44" r="8" fill="#FFFFFF"/><circle cx="%1" cy="44" r="3.5" fill="#263238"/>)")
                        .arg(cx);
            else if (eyeShape == 1)
                eyes +=
                    QStringLiteral(R"(<rect x="%1" y="38" width="14" height="12" rx="3" fill="#FFFFFF"/>)")
                        .arg(cx - 7);
            else
                eyes +=
                    QStringLiteral(R"(<rect x="%1" y="42" width="16" height="5" rx="2.5" fill="#FFFFFF"/>)")
                        .arg(cx - 8);
        }
        const QString mouths[] = {
            QStringLiteral(
                R"(<rect x="36" y="64" width="28" height="6" rx="3" fill="#263238" opacity=".55"/>)"),
            QStringLiteral(
                R"(<path d="M36 64 q14 10 28 0" stroke="#263238" stroke-width="4" fill="none" opacity=".55"/>)"),
            QStringLiteral(R"(<circle cx="50" cy="67" r="5" fill="#263238" opacity=".55"/>)"),
        };
        body = frame(radiusPercent, fill) + eyes + mouths[mouth];
    } else {
        // An unknown style yields an empty array, which callers can tell from a drawn image.
        return {};
    }
    return (QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)") + body +
            QStringLiteral("</svg>"))
        .toUtf8();
}

} // namespace avatar
