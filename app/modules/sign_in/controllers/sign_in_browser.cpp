#include "sign_in_browser.h"

#include "core/logging.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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

namespace {
/// A folder whose removal is under way: the engine may still write its cache index into it for a
/// moment after its profile went.
QString &pendingWipe() {
    static QString folder;
    return folder;
}

void wipePending(bool last) {
    if (pendingWipe().isEmpty())
        return;
    if (QDir folder(pendingWipe()); !folder.exists() || folder.removeRecursively()) {
        if (last)
            pendingWipe().clear();
        return;
    }
    if (last) {
        qCWarning(lcSignIn).noquote()
            << "The sign-in browser's data could not be removed entirely:" << pendingWipe();
        pendingWipe().clear();
    }
}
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
        // What a sign-out left to remove goes before a new profile starts in the folder.
        if (pendingWipe() == dataFolder)
            wipePending(true);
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
        m_profile->clearAllVisitedLinks();
        delete m_profile;
        m_profile = nullptr;
    }
    pendingWipe() = dataFolder;
    wipePending(false);
    // The engine's threads finish writing a moment after the profile went: remove what they left.
    for (const int ms : {1000, 3000})
        QTimer::singleShot(ms, QCoreApplication::instance(), [] { wipePending(false); });
    QTimer::singleShot(8000, QCoreApplication::instance(), [] { wipePending(true); });
}

bool SignInBrowser::removeBrowsingData(const QString &dataFolder) {
    QDir folder(dataFolder);
    if (!folder.exists() || folder.removeRecursively())
        return true;
    qCWarning(lcSignIn).noquote() << "The sign-in browser's data could not be removed entirely:"
                                  << dataFolder;
    return false;
}

void SignInBrowser::close() {
    if (m_window)
        m_window->close();
}
