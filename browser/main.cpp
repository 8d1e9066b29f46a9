// The sign-in browser: a program of its own, started by the client for the length of a sign-in,
// so the browser engine never stays in the resident client. It shows one window with the
// identity service's page and speaks JSON lines with the client:
//   from the client (stdin):
//     {"open": {"url", "dataFolder", "state", "title", "userAgentSuffix"}}   first line
//     {"close": true}      closes the window (the program ends with it)
//     {"clear": true}      forgets the identity service's cookies and visited links, then closes
//     {"run": script, "id": n}   runs a script in the page and answers {"result", "id"}; only when
//                                OVU_SIGN_IN_BROWSER_SCRIPTS=1 (the tests drive the page with it)
//   to the client (stdout):
//     {"shown": {"title", "width", "height", "userAgent", "window"}}
//     {"navigated": url}   every navigation of the page
//     {"redirect": url}    the navigation that ends the sign-in (not loaded)
// The program ends when its window closes or its input ends. Addresses are never written anywhere
// else: the redirect holds the authorization code.
#include "modules/sign_in/controllers/sign_in_redirect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <QThread>
#include <iostream>
#include <string>
#else
#include <unistd.h>
#endif

namespace {

void say(const QJsonObject &message) {
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

/// Reports every navigation request; the one that ends the sign-in is reported and not loaded.
class WatchedPage : public QWebEnginePage {
public:
    WatchedPage(QWebEngineProfile *profile, QString state, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_state(std::move(state)) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        say({{QStringLiteral("navigated"), url.toString(QUrl::FullyEncoded)}});
        if (!isMainFrame || !signInRedirect::isRedirect(url, m_state))
            return true;
        say({{QStringLiteral("redirect"), url.toString(QUrl::FullyEncoded)}});
        return false;
    }

private:
    QString m_state;
};

/// Reads the client's lines: from a notifier on the standard input (a thread on Windows, whose
/// pipes cannot be watched), one callback per line, another when the input ends.
class Commands : public QObject {
public:
    Commands(std::function<void(const QJsonObject &)> onCommand, std::function<void()> onEnd)
        : m_onCommand(std::move(onCommand))
        , m_onEnd(std::move(onEnd)) {
#ifdef Q_OS_WIN
        auto *reader = QThread::create([this] {
            std::string line;
            while (std::getline(std::cin, line)) {
                const QByteArray bytes = QByteArray::fromStdString(line);
                QMetaObject::invokeMethod(this, [this, bytes] { take(bytes + '\n'); });
            }
            QMetaObject::invokeMethod(this, [this] { m_onEnd(); });
        });
        reader->start(); // blocked in a read when the program ends: it ends with the process
#else
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char chunk[4096];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                notifier->setEnabled(false);
                m_onEnd();
                return;
            }
            take(QByteArray(chunk, got));
        });
#endif
    }

private:
    void take(const QByteArray &bytes) {
        m_pending += bytes;
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QJsonObject command = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            if (!command.isEmpty())
                m_onCommand(command);
        }
    }

    std::function<void(const QJsonObject &)> m_onCommand;
    std::function<void()> m_onEnd;
    QByteArray m_pending;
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

int main(int argc, char *argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("OVU"));
    QApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ovu.NotificationServices"));
    const bool scripts = qEnvironmentVariable("OVU_SIGN_IN_BROWSER_SCRIPTS") == QLatin1String("1");

    QWebEngineProfile *profile = nullptr;
    BrowserWindow *window = nullptr;
    QWebEngineView *view = nullptr;
    // The page and the view go before their profile.
    const auto end = [&] {
        delete window;
        window = nullptr;
        delete profile;
        profile = nullptr;
        QCoreApplication::quit();
    };
    const auto open = [&](const QJsonObject &o) {
        if (window)
            return;
        const QString dataFolder = o.value(QStringLiteral("dataFolder")).toString();
        // A named profile keeps cookies and storage on disk, in the folder given, between runs.
        profile = new QWebEngineProfile(QStringLiteral("webview_cache"));
        profile->setPersistentStoragePath(dataFolder);
        profile->setCachePath(dataFolder + QStringLiteral("/cache"));
        profile->setHttpUserAgent(profile->httpUserAgent() +
                                  o.value(QStringLiteral("userAgentSuffix")).toString());
        window = new BrowserWindow();
        window->setWindowTitle(o.value(QStringLiteral("title")).toString());
        window->resize(600, 800);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QWebEngineView(window);
        view->setPage(new WatchedPage(profile, o.value(QStringLiteral("state")).toString(), view));
        layout->addWidget(view);
        window->onClosed = [&] { QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection); };
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        window->show();
        say({{QStringLiteral("shown"),
              QJsonObject{{QStringLiteral("title"), window->windowTitle()},
                          {QStringLiteral("width"), window->width()},
                          {QStringLiteral("height"), window->height()},
                          {QStringLiteral("userAgent"), profile->httpUserAgent()},
                          {QStringLiteral("window"), QString::number(quint64(window->winId()))}}}});
        view->load(QUrl(o.value(QStringLiteral("url")).toString(), QUrl::StrictMode));
    };
    Commands commands(
        [&](const QJsonObject &command) {
            if (command.contains(QStringLiteral("open"))) {
                open(command.value(QStringLiteral("open")).toObject());
            } else if (command.contains(QStringLiteral("clear"))) {
                // The next person at this computer must not find the identity service signed in.
                if (profile) {
                    profile->cookieStore()->deleteAllCookies();
                    profile->clearAllVisitedLinks();
                }
                end();
            } else if (command.contains(QStringLiteral("close"))) {
                end();
            } else if (command.contains(QStringLiteral("run")) && scripts && view) {
                const QJsonValue id = command.value(QStringLiteral("id"));
                view->page()->runJavaScript(
                    command.value(QStringLiteral("run")).toString(), [id](const QVariant &result) {
                        say({{QStringLiteral("result"), QJsonValue::fromVariant(result)},
                             {QStringLiteral("id"), id}});
                    });
            }
        },
        end); // the client went: nothing is left to sign in for
    return QApplication::exec();
}
