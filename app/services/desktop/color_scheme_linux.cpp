/*
 * Asks the desktop portal over the session bus for the colour scheme, then follows its change
 * signal. start() sends the question through readPortal() and returns before the answer is there.
 * The handler of a good answer subscribes to the signal, and from then on portalSettingChanged()
 * feeds the same setScheme(). Where no value can be had, settle() ends the search instead.
 */
#include "color_scheme.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

void SystemColorScheme::start() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        qCInfo(lcMain) << "No session bus: the appearance stays light unless the user chooses dark";
        settle();
        return;
    }
    // ReadOne is the portal's current call; portals before version 2 only have Read.
    readPortal(QStringLiteral("ReadOne"));
}

void SystemColorScheme::readPortal(const QString &method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kNamespace << kKey;
    // The watcher is a child of this object, which is also the connection's context, so the
    // handler cannot run on a destroyed object. The lambda copies method because readPortal() has
    // returned by the time the answer comes.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (!reply.isError()) {
                    // Followed from now on: the portal owns its name once it answered (the bus may have
                    // started it for this question; a signal of a name nobody owned yet never arrives).
                    if (!QDBusConnection::sessionBus().connect(
                            kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(portalSettingChanged(QString, QString, QDBusVariant))))
                        qCWarning(lcMain) << "The desktop's appearance changes cannot be followed";
                    setScheme(fromPortalValue(QVariant::fromValue(reply.value())));
                    return;
                }
                // Only an unknown method leads to a second question, and only once: ReadOne
                // unknown asks Read, while Read unknown fails the second test and settles. Other
                // errors settle right away.
                if (reply.error().type() == QDBusError::UnknownMethod && method != QLatin1String("Read")) {
                    readPortal(QStringLiteral("Read"));
                    return;
                }
                qCInfo(lcMain).noquote()
                    << "The desktop's appearance setting cannot be read:" << reply.error().name();
                settle();
            });
}

void SystemColorScheme::portalSettingChanged(const QString &group, const QString &key,
                                             const QDBusVariant &value) {
    // The signal also reports the portal's other settings, so both group and key have to match.
    if (group == kNamespace && key == kKey)
        setScheme(fromPortalValue(QVariant::fromValue(value)));
}
