#pragma once

#include "core/export.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebEnginePage;
class QWebEngineProfile;
#include <QWidget>

/// @brief The separate browser window of the sign-in: 600 × 800, "Sign in with ProviderID", with its
/// browser data kept in a folder between runs. Every navigation is reported; one that the filter
/// takes (the redirect with the code) is not loaded.
class APP_EXPORT SignInBrowser : public QObject {
    Q_OBJECT
public:
    explicit SignInBrowser(QObject *parent = nullptr);
    ~SignInBrowser() override;

    /// Opens the window (its browser data in @p dataFolder) and loads @p url.
    void open(const QUrl &url, const QString &dataFolder);
    /// Closes the window; closed() follows.
    void close();
    [[nodiscard]] bool isOpen() const { return !m_window.isNull(); }
    /// Decides for each navigation whether it ends the sign-in (true: the window does not load it).
    void setNavigationFilter(std::function<bool(const QUrl &)> filter) { m_filter = std::move(filter); }

    /// Forgets what the identity service left in the browser (sign-out): the window closes, its
    /// cookies are deleted, the browser profile is released and @p dataFolder is removed, so the
    /// next person at this computer starts at the identity service's own sign-in. The next open()
    /// starts a fresh profile.
    void clearBrowsingData(const QString &dataFolder);
    /// Removes @p dataFolder of a profile that is not loaded; answers whether nothing is left.
    static bool removeBrowsingData(const QString &dataFolder);

    /// The page shown, for driving it as a person would; null while closed.
    [[nodiscard]] QWebEnginePage *page() const;
    [[nodiscard]] QWidget *window() const { return m_window; }

    static constexpr auto kTitle = "Sign in with ProviderID";
    static constexpr auto kUserAgentSuffix = " WebviewExample/1.0.0";

Q_SIGNALS:
    void navigated(const QUrl &url);
    /// The window has closed, by hand or by close().
    void closed();

private:
    bool takeNavigation(const QUrl &url);

    QPointer<QWidget> m_window;
    QWebEngineProfile *m_profile = nullptr;
    std::function<bool(const QUrl &)> m_filter;
};
