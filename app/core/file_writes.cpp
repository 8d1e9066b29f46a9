/*
 * Compares sizes before contents, so a file of another length is not read, and commits through
 * QSaveFile only when something differs.
 */
#include "file_writes.h"

#include <QFile>
#include <QSaveFile>

bool writeFileIfChanged(const QString &path, const QByteArray &contents) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == contents.size() &&
        existing.readAll() == contents)
        return true;
    existing.close();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
}
