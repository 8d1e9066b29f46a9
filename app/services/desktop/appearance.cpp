#include "appearance.h"

#include "color_scheme.h"
#include "core/logging.h"
#include "core/preferences.h"

namespace {
std::optional<bool> &fixedDark() {
    static std::optional<bool> fixed;
    return fixed;
}

bool knownMode(const QString &mode) {
    return mode == QLatin1String("system") || mode == QLatin1String("light") || mode == QLatin1String("dark");
}
} // namespace

Appearance::Appearance(QObject *parent)
    : QObject(parent) {
    // The desktop's choice holds unless the user chose; every engine's object follows it.
    connect(SystemColorScheme::instance(), &SystemColorScheme::changed, this, &Appearance::changed);
    reload();
}

bool Appearance::dark() const {
    if (fixedDark())
        return *fixedDark();
    if (m_mode == QLatin1String("dark"))
        return true;
    if (m_mode == QLatin1String("light"))
        return false;
    return SystemColorScheme::instance()->prefersDark();
}

void Appearance::reload() {
    const Preferences *preferences = Preferences::global();
    const QString stored =
        preferences ? preferences->getString(QLatin1String(kPreferenceKey)).value_or(QString()) : QString();
    // A value this version does not know is read as the desktop's choice.
    setModeValue(knownMode(stored) ? stored : QStringLiteral("system"));
}

void Appearance::setMode(const QString &mode) {
    if (!knownMode(mode)) {
        qCWarning(lcMain).noquote() << "Unknown appearance refused:" << mode.left(20);
        return;
    }
    if (Preferences *preferences = Preferences::global();
        preferences && !preferences->setString(QLatin1String(kPreferenceKey), mode))
        qCWarning(lcPreferences) << "The appearance could not be stored; it holds for this run";
    setModeValue(mode);
}

void Appearance::setModeValue(const QString &mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    qCInfo(lcMain).noquote() << "Appearance:" << mode;
    Q_EMIT changed();
}

void Appearance::fixForThisRun(std::optional<bool> dark) {
    fixedDark() = dark;
    // Every engine's object follows the desktop's signal: it reaches them all.
    Q_EMIT SystemColorScheme::instance()->changed();
}
