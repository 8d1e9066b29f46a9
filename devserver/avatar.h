#pragma once

#include <QByteArray>
#include <QString>

/// Pictures in the form of the public avatar service ("/9.x/<style>/svg?size=&radius=&seed="):
/// "initials" draws the seed's initials on a coloured disc, "bottts-neutral" a robot face; both
/// are the same for the same seed. Nothing is fetched from elsewhere: these are our own drawings.
namespace avatar {
/// The SVG for @p style and @p seed; empty for an unknown style.
QByteArray svg(const QString &style, const QString &seed, int radiusPercent);
/// Up to two letters: the first letter of the first two words, upper-cased.
QString initials(const QString &seed);
} // namespace avatar
