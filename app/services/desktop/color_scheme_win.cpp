/*
 * Reads the apps' theme from the registry at start and again whenever Windows announces a colour
 * change. start() sets the first value before it returns, then installs ThemeChangeFilter, whose
 * callback runs readAppsTheme() and passes the result to setScheme(). The message itself carries
 * no theme, so the registry is the one source of the value.
 */
#include "color_scheme.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>

#include <windows.h>

#include <functional>

namespace {
const QString kPersonalize =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

SystemColorScheme::Scheme readAppsTheme() {
    const QSettings settings(kPersonalize, QSettings::NativeFormat);
    const QVariant light = settings.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value has to be told from a stored 0: toInt() gives 0 for both, and an absent
    // setting would read as dark.
    if (!light.isValid())
        return SystemColorScheme::Scheme::NoPreference;
    return light.toInt() == 0 ? SystemColorScheme::Scheme::Dark : SystemColorScheme::Scheme::Light;
}

/// Windows tells every top-level window "ImmersiveColorSet" when the user switches the apps' theme.
class ThemeChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit ThemeChangeFilter(std::function<void()> changed)
        : m_changed(std::move(changed)) {}
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        // lParam can be null for this message, so it is tested before it is read as a string.
        if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
            QString::fromWCharArray(reinterpret_cast<const wchar_t *>(msg->lParam)) ==
                QLatin1String("ImmersiveColorSet"))
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};
} // namespace

void SystemColorScheme::start() {
    setScheme(readAppsTheme());
    // The application keeps a pointer to the filter without owning it, so the filter is static and
    // outlives this call.
    static ThemeChangeFilter filter([this] { setScheme(readAppsTheme()); });
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

void SystemColorScheme::readPortal(const QString &) {}

void SystemColorScheme::portalSettingChanged(const QString &, const QString &, const QDBusVariant &) {}
