#pragma once

#include <QByteArray>
#include <QString>

/// Pictures of the image server (notice attachments), drawn here: charts, a map, a calendar and
/// a status board. Our own drawings; the same name always gives the same picture.
namespace pictures {
/// The PNG named @p name ("ward-beds.png", …); empty for an unknown name.
QByteArray png(const QString &name);
} // namespace pictures
