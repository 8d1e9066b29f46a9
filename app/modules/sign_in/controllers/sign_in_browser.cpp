#include "sign_in_browser.h"

#include "core/logging.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

namespace {

/// Reports every navigation request, redirects included, before it is loaded.
class WatchedPage : public QWebEnginePage {
public:
    WatchedPage(QWebEngineProfile *profile, std::function<bool(const QUrl &)> take, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_take(std::move(take)) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        return !(isMainFrame && m_take(url));
    }

private:
    std::function<bool(const QUrl &)> m_take;
};

class BrowserWindow : public QWidget {
public:
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent *event) override {
        QWidget::closeEvent(event);
        if (onClosed)
            onClosed();
    }
};

} // namespace

SignInBrowser::SignInBrowser(QObject *parent)
    : QObject(parent) {}

SignInBrowser::~SignInBrowser() {
    // The page goes before its profile.
    delete m_window.data();
}

QWebEnginePage *SignInBrowser::page() const {
    if (!m_window)
        return nullptr;
    const auto *view = m_window->findChild<QWebEngineView *>();
    return view ? view->page() : nullptr;
}

bool SignInBrowser::takeNavigation(const QUrl &url) {
    Q_EMIT navigated(url);
    return m_filter && m_filter(url);
}

void SignInBrowser::open(const QUrl &url, const QString &dataFolder) {
    close();
    if (!m_profile) {
        // A named profile keeps cookies and storage on disk, in the folder given, between runs.
        m_profile = new QWebEngineProfile(QStringLiteral("webview_cache"), this);
        m_profile->setPersistentStoragePath(dataFolder);
        m_profile->setCachePath(QDir(dataFolder).filePath(QStringLiteral("cache")));
        m_profile->setHttpUserAgent(m_profile->httpUserAgent() + QLatin1String(kUserAgentSuffix));
    }
    auto *window = new BrowserWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QLatin1String(kTitle));
    window->resize(600, 800);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new QWebEngineView(window);
    auto *page = new WatchedPage(
        m_profile, [this](const QUrl &u) { return takeNavigation(u); }, view);
    view->setPage(page);
    layout->addWidget(view);
    window->onClosed = [this] {
        qCInfo(lcSignIn) << "The sign-in window closed";
        Q_EMIT closed();
    };
    m_window = window;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    view->load(url);
}

void SignInBrowser::clearBrowsingData(const QString &dataFolder) {
    // The page goes before its profile; the profile forgets its cookies before it is released, so
    // nothing it still writes out holds them.
    delete m_window.data();
    if (m_profile) {
        m_profile->cookieStore()->deleteAllCookies();
        m_profile->clearHttpCache();
        m_profile->clearAllVisitedLinks();
        delete m_profile;
        m_profile = nullptr;
    }
    removeBrowsingData(dataFolder);
}

bool SignInBrowser::removeBrowsingData(const QString &dataFolder) {
    QDir folder(dataFolder);
    if (!folder.exists())
        return true;
    if (folder.removeRecursively())
        return true;
    qCWarning(lcSignIn).noquote() << "The sign-in browser's data could not be removed entirely:"
                                  << dataFolder;
    return false;
}

void SignInBrowser::close() {
    if (m_window)
        m_window->close();
}
