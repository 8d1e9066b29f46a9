#pragma once

#include "core/export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// @brief Light or dark: the desktop's choice unless the user forces one in the settings.
///
/// The choice ("system", "light" or "dark") is kept in the user's preferences, so a sign-out
/// forgets it with the rest; before anyone signs in the desktop's choice holds. The theme's colour
/// tokens follow dark(), and the main window's palette (the Controls' own colours) follows them.
class APP_EXPORT Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed FINAL)
    Q_PROPERTY(QString mode READ mode NOTIFY changed FINAL)
public:
    static constexpr auto kPreferenceKey = "ui_theme";

    explicit Appearance(QObject *parent = nullptr);

    [[nodiscard]] bool dark() const;
    [[nodiscard]] QString mode() const { return m_mode; }

    /// "system", "light" or "dark"; stored at once. Anything else is refused with a log line.
    Q_INVOKABLE void setMode(const QString &mode);
    /// Reads the stored choice again (a start, a sign-in, a sign-out).
    Q_INVOKABLE void reload();

    /// Draws this run in one appearance whatever the desktop and the user chose (the screen tour
    /// pictures both); std::nullopt gives the choice back.
    static void fixForThisRun(std::optional<bool> dark);

Q_SIGNALS:
    void changed();

private:
    void setModeValue(const QString &mode);

    QString m_mode = QStringLiteral("system");
};
