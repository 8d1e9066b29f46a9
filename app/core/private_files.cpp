#include "private_files.h"

#include "logging.h"

#include <QFile>

namespace {
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
}

bool privateFiles::create(const QString &path) {
    QFile file(path);
    if (file.exists())
        return restrict(path);
    // The permissions apply from the moment the file exists: no window in which others could open it.
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly, kOwnerOnly)) {
        if (file.exists()) // made meanwhile by another process
            return restrict(path);
        qCWarning(lcMain).noquote() << "Cannot create" << path << file.errorString();
        return false;
    }
    return true;
}

bool privateFiles::restrict(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return true;
    // Owner-only on its own: the ReadUser/WriteUser bits Qt reports depend on who runs it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!(file.permissions() & others))
        return true;
    if (!file.setPermissions(kOwnerOnly)) {
        qCWarning(lcMain).noquote() << "Cannot make" << path << "private:" << file.errorString();
        return false;
    }
    return true;
}
