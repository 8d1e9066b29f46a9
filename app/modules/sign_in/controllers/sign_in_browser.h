#pragma once

#include "core/export.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QProcess;

/// @brief The separate browser window of the sign-in: 600 × 800, "Sign in with ProviderID", with its
/// browser data kept in a folder between runs. The window belongs to a program of ours
/// (ovu_sign_in_browser) that runs only while it is open, so the browser engine never stays in the
/// client. Every navigation is reported; the redirect that ends the sign-in is reported and not
/// loaded.
class APP_EXPORT SignInBrowser : public QObject {
    Q_OBJECT
public:
    explicit SignInBrowser(QObject *parent = nullptr);
    ~SignInBrowser() override;

    /// Opens the window (its browser data in @p dataFolder) and loads @p url; a navigation that
    /// carries a code and @p state ends the sign-in (redirected()).
    void open(const QUrl &url, const QString &dataFolder, const QString &state);
    /// Closes the window; closed() follows.
    void close();
    [[nodiscard]] bool isOpen() const;

    /// Forgets what the identity service left in the browser (sign-out): the window closes, its
    /// cookies are deleted and @p dataFolder is removed once the browser program has ended, so the
    /// next person at this computer starts at the identity service's own sign-in.
    void clearBrowsingData(const QString &dataFolder);
    /// Removes @p dataFolder of a browser that is not running; answers whether nothing is left.
    static bool removeBrowsingData(const QString &dataFolder);

    /// What the window showed when it opened: title, width, height, userAgent and window (its
    /// native id); empty until then.
    [[nodiscard]] QJsonObject shownWindow() const { return m_shown; }
    /// The browser program's process id while it runs (0 otherwise).
    [[nodiscard]] qint64 processId() const;
    /// Runs @p script in the page and hands its result to @p done; only a browser started with
    /// OVU_SIGN_IN_BROWSER_SCRIPTS=1 in its environment runs scripts (tests drive the page with it).
    void runScript(const QString &script, std::function<void(const QVariant &)> done);

    /// The browser program: beside the application library.
    [[nodiscard]] static QString programPath();
    /// Starts @p program instead of programPath() from the next open() on; empty goes back to it.
    void setProgram(const QString &program) { m_program = program; }

    static constexpr auto kTitle = "Sign in with ProviderID";
    static constexpr auto kUserAgentSuffix = " WebviewExample/1.0.0";

Q_SIGNALS:
    void navigated(const QUrl &url);
    /// The navigation that ends the sign-in (it carries the code); the window did not load it.
    void redirected(const QUrl &url);
    /// The window has closed, by hand, by close() or because the browser program ended.
    void closed();
    /// The browser program could not be started (@p reason says why); no window opened.
    void failed(const QString &reason);

private:
    void send(const QJsonObject &command);
    /// Ends the browser program (closing its input), stopping it after @p waitMs, and drops it.
    void endProgram(int waitMs);
    void readLines();

    QPointer<QProcess> m_process;
    QString m_program; // empty: programPath()
    QJsonObject m_shown;
    QByteArray m_pending;
    int m_nextScript = 0;
    QHash<int, std::function<void(const QVariant &)>> m_scripts;
};
