/*
 * Keeps the desktop's light or dark preference in one process-wide object, which signals changed()
 * when a new scheme differs from the last. fromPortalValue() turns a portal's value into a Scheme,
 * and setScheme() stores one.
 */
#include "color_scheme.h"

#include "core/logging.h"

#include <QCoreApplication>

SystemColorScheme *SystemColorScheme::instance() {
    static SystemColorScheme *watcher = [] {
        auto *made = new SystemColorScheme(QCoreApplication::instance());
        made->start();
        return made;
    }();
    return watcher;
}

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent) {}

// Unwraps at most four layers: a 1 inside two variants ends as Dark, while a value still wrapped
// after four, or not a number, counts as no preference.
SystemColorScheme::Scheme SystemColorScheme::fromPortalValue(const QVariant &value) {
    QVariant inner = value;
    // The portal's older Read wraps the value in one more variant.
    for (int depth = 0; depth < 4 && inner.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    if (!ok)
        return Scheme::NoPreference;
    switch (number) {
    case 1:
        return Scheme::Dark;
    case 2:
        return Scheme::Light;
    default:
        return Scheme::NoPreference;
    }
}

void SystemColorScheme::setScheme(Scheme scheme) {
    // Set even when the scheme is unchanged, as an answer equal to the current value is still an
    // answer.
    m_known = true;
    if (scheme != m_scheme) {
        m_scheme = scheme;
        qCInfo(lcMain) << "The desktop asks for"
                       << (scheme == Scheme::Dark    ? "a dark"
                           : scheme == Scheme::Light ? "a light"
                                                     : "no particular")
                       << "appearance";
        Q_EMIT changed();
    }
}

// Marks the preference as known without a new scheme: m_scheme keeps its value and changed() is
// not sent.
void SystemColorScheme::settle() {
    m_known = true;
}
