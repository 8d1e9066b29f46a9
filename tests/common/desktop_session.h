#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

/// A private desktop for notification tests: Xvfb, a session D-Bus and the dunst notification
/// server, all started by the test and stopped with it. Every toast dunst shows is written by a
/// dunst script to log() as "app<TAB>summary<TAB>body<TAB>icon<TAB>urgency<TAB>desktop entry<TAB>timeout"
/// (the timeout dunst keeps the toast for, 0 for none), one record per toast.
///
/// The bus starts the desktop's settings portal on demand (xdg-desktop-portal with its GTK backend,
/// which reads the GNOME settings of a private dconf database): setColorScheme() switches the
/// desktop between light and dark as the desktop's own settings do.
class DesktopSession {
public:
    bool start() {
        // A free X display.
        for (int tries = 0; tries < 50 && m_display.isEmpty(); ++tries) {
            const int n = 100 + int(QRandomGenerator::global()->bounded(800));
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_xvfb.start(QStringLiteral("Xvfb"),
                         {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
            if (!m_xvfb.waitForStarted())
                return false;
            if (QTest::qWaitFor([n] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); },
                                10000))
                m_display = QStringLiteral(":%1").arg(n);
            else
                m_xvfb.kill();
        }
        if (m_display.isEmpty())
            return false;

        // What the bus hands to the services it starts: this display, a GNOME desktop (whose portal
        // backend is the GTK one) and private settings.
        QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
        busEnvironment.insert(QStringLiteral("DISPLAY"), m_display);
        busEnvironment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        useSettings(busEnvironment);
        m_bus.setProcessEnvironment(busEnvironment);
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return false;
        m_busAddress = QString::fromUtf8(m_bus.readLine().trimmed());

        const QString script = m_dir.filePath(QStringLiteral("log.sh"));
        QFile s(script);
        s.open(QIODevice::WriteOnly);
        // One record per toast, ended by a record separator: a body keeps its line breaks.
        s.write(
            "#!/bin/sh\nprintf '%s\\t%s\\t%s\\t%s\\t%s\\t%s\\t%s\\036' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" "
            "\"$DUNST_DESKTOP_ENTRY\" \"$DUNST_TIMEOUT\" >> \"" +
            log().toUtf8() + "\"\n");
        s.close();
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(m_dir.filePath(QStringLiteral("dunstrc")));
        config.open(QIODevice::WriteOnly);
        // dunst keeps transient toasts in its history unless told not to (its documented rule, as a
        // ward computer's desktop would have it; GNOME Shell and Plasma keep none by themselves).
        config.write("[global]\n    monitor = 0\n    idle_threshold = 0\n\n[logger]\n    summary = \"*\"\n   "
                     " script = " +
                     script.toUtf8() +
                     "\n\n[transient_history_ignore]\n    match_transient = yes\n    history_ignore = yes\n");
        config.close();

        m_config = config.fileName();
        return startDunst();
    }

    /// (Re)starts the notification server on the same display and bus.
    bool startDunst() {
        if (m_dunst.state() != QProcess::NotRunning) {
            m_dunst.terminate();
            m_dunst.waitForFinished(3000);
            (void)QTest::qWaitFor([this] { return ctl({QStringLiteral("is-paused")}).trimmed().isEmpty(); },
                                  3000);
        }
        m_dunst.setProcessEnvironment(environment());
        m_dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), m_config});
        if (!m_dunst.waitForStarted())
            return false;
        // Ready once it owns the notification service.
        return QTest::qWaitFor([this] { return ctl({QStringLiteral("is-paused")}).trimmed() == "false"; },
                               10000);
    }

    ~DesktopSession() {
        for (QProcess *p : {&m_dunst, &m_bus, &m_xvfb}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
        }
    }

    [[nodiscard]] QString busAddress() const { return m_busAddress; }
    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        return env;
    }
    [[nodiscard]] QString log() const { return m_dir.filePath(QStringLiteral("toasts.log")); }
    /// Sets the desktop's colour scheme ("default", "prefer-dark" or "prefer-light") as its settings
    /// panel does; the portal announces it to the programs on the bus.
    bool setColorScheme(const QString &scheme) const {
        QProcess p;
        QProcessEnvironment env = environment();
        useSettings(env);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("gsettings"),
                {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                 QStringLiteral("color-scheme"), scheme});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    [[nodiscard]] QStringList toasts() const {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QChar(0x1E), Qt::SkipEmptyParts);
    }
    /// Runs dunstctl against this session's dunst.
    QByteArray ctl(const QStringList &arguments) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("dunstctl"), arguments);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }

private:
    /// The desktop's settings of this session: a dconf database of its own.
    void useSettings(QProcessEnvironment &env) const {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("settings")));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    }

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QProcess m_bus;
    QProcess m_dunst;
    QString m_display;
    QString m_busAddress;
    QString m_config;
};
