#include "qml_engine.h"

#include <qcoro/qcoroqml.h>

#include "app_config.h"
#include "asset_images.h"
#include "file_writes.h"
#include "keyboard_activation.h"
#include "logging.h"
#include "network_proxy.h"
#include "notice_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickStyle>
#include <QSet>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <utility>

namespace {

/// The answer to a request for a host we did not configure: an access error, delivered like any
/// network failure (the picture shows its error state), with nothing sent anywhere.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        QNetworkReply::open(QIODevice::ReadOnly);
        setError(ContentAccessDenied, QStringLiteral("host not allowed"));
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            Q_EMIT errorOccurred(ContentAccessDenied);
            Q_EMIT finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

/// The network of the screens: pictures and avatars from the hosts the deployment names (backend
/// and picture server, avatar service, sign-out animation) and local files; any other host is
/// refused, so text from the network (a notice's Markdown picture, a name) cannot make the client
/// tell an outside host who reads what and when.
class ScreenNetwork final : public QNetworkAccessManager {
public:
    explicit ScreenNetwork(QObject *parent)
        : QNetworkAccessManager(parent) {}

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *data) override {
        if (!isAllowedUrl(request.url())) {
            logRefusedOnce(request.url());
            return new RefusedReply(operation, request, this);
        }
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    static void logRefusedOnce(const QUrl &url) {
        // create() runs on the engine's loader threads too: the set of hosts said is shared.
        static QMutex mutex;
        static QSet<QString> said;
        const QString origin = url.scheme() + QStringLiteral("://") + url.host() +
                               (url.port() >= 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
        const QMutexLocker lock(&mutex);
        if (said.size() < 1000 && !said.contains(origin)) {
            said.insert(origin);
            qCWarning(lcMain).noquote()
                << "A picture from a host that is not configured was refused:" << origin;
        }
    }
};

/// Network pictures of the screens (avatars, notice pictures) go through a disk cache, so a channel
/// list drawn again after a restart shows its avatars without asking the avatar service again.
/// The engine may call create() from its loader threads: each call builds its own manager.
class CachingNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override { return createScreenNetwork(parent); }
};

int defaultPort(const QString &scheme) {
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

} // namespace

QNetworkAccessManager *createScreenNetwork(QObject *parent) {
    constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;
    auto *manager = new ScreenNetwork(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(imageCacheDirectory());
    cache->setMaximumCacheSize(kCacheBytes);
    manager->setCache(cache);
    // A configured host may not send the screens on to another one.
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    useClientProxies(*manager);
    return manager;
}

bool isAllowedUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file") || scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const AppConfig &config = AppConfig::global();
    QUrl backend;
    backend.setScheme(config.backendScheme);
    backend.setHost(config.backendHost);
    backend.setPort(config.backendPort);
    for (const QUrl &allowed : {backend, config.avatarBaseUrl, config.signOutAnimationUrl}) {
        if (!allowed.host().isEmpty() && sameOrigin(url, allowed))
            return true;
    }
    return false;
}

QString imageCacheDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("images"));
}

QList<BundledFace> bundledFaces() {
    // The names the files carry (their family and style as the font configuration lists them),
    // written here: reading them from the files set up a font engine for each at every start.
    return {{"Sarabun-Regular.ttf", "Sarabun", "Regular"},
            {"Sarabun-Medium.ttf", "Sarabun Medium", "Regular"},
            {"Sarabun-SemiBold.ttf", "Sarabun SemiBold", "Regular"},
            {"Sarabun-Bold.ttf", "Sarabun", "Bold"}};
}

void loadAppFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // Where the font database has a bundled face already (fontconfig reads our folder once
    // useBundledFontsEverywhere() ran, or the system has the same face), it stays a file that
    // FreeType reads as needed: loading it as an application font would keep a second copy of it in
    // memory, and setting it up costs the start time.
    int added = 0;
    int known = 0;
    for (const BundledFace &face : bundledFaces()) {
        const QString path = QStringLiteral(":/assets/fonts/") + QLatin1String(face.file);
        if (QFontDatabase::styles(QLatin1String(face.family)).contains(QLatin1String(face.style))) {
            ++known;
            continue;
        }
        if (QFontDatabase::addApplicationFont(path) < 0)
            qCWarning(lcMain).noquote() << "Cannot load the font" << path;
        else
            ++added;
    }
    qCInfo(lcMain).noquote() << QStringLiteral("Bundled fonts: %1 known to the font configuration, %2 loaded "
                                               "by the client")
                                    .arg(known)
                                    .arg(added);
    QFont font(QStringLiteral("Sarabun"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

StartPreload::~StartPreload() {
    waitForThaiLineBreaking();
    if (m_modules.joinable())
        m_modules.join();
}

void StartPreload::start() {
    if (m_thai.joinable() || m_modules.joinable())
        return;
    m_thai = std::thread([] {
        QTextBoundaryFinder words(QTextBoundaryFinder::Line, QStringLiteral("ประกาศข่าวสาร"));
        words.toNextBoundary();
    });
    m_modules = std::thread([] {
        // The plug-ins of the modules the screens import, in their folders under the toolkit's QML
        // imports (the file names are the platform's: "lib…so", "….dll"). A library loaded here is
        // the one the engine loads again, at no cost; one that is missing is left to the engine.
        const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QLatin1Char('/');
        for (const char *plugin :
             {"QtQml/WorkerScript/workerscriptplugin", "QtQuick/Window/quickwindowplugin",
              "QtQuick/Controls/qtquickcontrols2plugin",
              "QtQuick/Controls/Fusion/qtquickcontrols2fusionstyleplugin",
              "QtQuick/Controls/Basic/qtquickcontrols2basicstyleplugin",
              "QtQuick/Controls/impl/qtquickcontrols2implplugin", "QtQuick/Templates/qtquicktemplates2plugin",
              "QtQuick/Controls/Fusion/impl/qtquickcontrols2fusionstyleimplplugin",
              "QtQuick/Layouts/qquicklayoutsplugin", "Qt/labs/qmlmodels/labsmodelsplugin"}) {
            QLibrary library(imports + QLatin1String(plugin));
            library.load();
        }
    });
}

void StartPreload::waitForThaiLineBreaking() {
    if (m_thai.joinable())
        m_thai.join();
}

QList<TextStyleFace> textStyleFaces() {
    QList<TextStyleFace> faces;
    for (const int size : {12, 14, 16, 18, 20})
        for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold})
            faces.push_back({size, weight});
    // The welcome banner's title and the count badges.
    faces.push_back({18, QFont::Bold});
    faces.push_back({14, QFont::Bold});
    return faces;
}

void prepareTextAndIcons() {
    // A line of Thai, digits and Latin letters, as in a channel's row.
    const QString sample = QStringLiteral("ประกาศ OVU 2569 ข่าวสาร");
    for (const TextStyleFace &face : textStyleFaces()) {
        QFont font(QStringLiteral("Sarabun"));
        font.setPixelSize(face.pixelSize);
        font.setWeight(face.weight);
        QTextLayout layout(sample, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        ScreenPreload::serve(); // the screens compile meanwhile
    }
    // The first icon loads the SVG reader and its library.
    AssetImageProvider icons;
    QSize size;
    icons.requestImage(QStringLiteral("icons/material/search.svg"), &size, QSize(20, 20));
}

void prepareQmlEngine(QQmlEngine &engine) {
    loadAppFonts();
    configureQmlEngine(engine);
}

void configureQmlEngine(QQmlEngine &engine) {
    // The screens are drawn for one Controls style. A desktop may choose another for every program
    // (Plasma names its own in QT_QUICK_CONTROLS_STYLE): the client would look different there, or,
    // where that style is not installed, show no window at all. Once: the style is the process's, and
    // a second choice after the first engine loaded the Controls only draws a warning.
    static bool styled = false;
    if (!styled) {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        styled = true;
    }
    // The scene graph packs small pictures (icons, avatars) into one texture as large as the window
    // rounded up to powers of two: 2048 x 1024, 8 MiB, most of it never used, and with software
    // OpenGL (virtual machines, remote desktops) all of it the process's own memory. A quarter of
    // that holds what the screens show at once; a picture that does not fit gets a texture of its own.
    // Before the first window, for the process; a value set outside wins.
    for (const auto &[side, pixels] :
         {std::pair{"QSG_ATLAS_WIDTH", "1024"}, std::pair{"QSG_ATLAS_HEIGHT", "512"}})
        if (!qEnvironmentVariableIsSet(side))
            qputenv(side, pixels);
    // Views wait for controllers' coroutines (a busy button) through QCoro's QML task type.
    QCoro::Qml::registerTypes();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QLatin1String(AssetImageProvider::kName), new AssetImageProvider);
    engine.addImageProvider(QLatin1String(NoticePictures::kName), new NoticePictures);
    installKeyboardActivation();
    // The engine takes ownership of the factory.
    engine.setNetworkAccessManagerFactory(new CachingNetworkFactory);
}

QString useBundledFontsEverywhere(const QString &folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder)
    return {};
#else
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("fonts")))
        return {};
    for (const BundledFace &face : bundledFaces()) {
        const QString file = QLatin1String(face.file);
        const QString target = dir.filePath(QStringLiteral("fonts/") + file);
        QFile source(QStringLiteral(":/assets/fonts/") + file);
        if (QFileInfo(target).size() == source.size())
            continue;
        QFile::remove(target);
        if (!source.copy(target))
            return {};
    }
    // The user's own configuration (or the system's) first, then our folder.
    const QByteArray current = qgetenv("FONTCONFIG_FILE");
    const QString base =
        current.isEmpty() ? QStringLiteral("/etc/fonts/fonts.conf") : QString::fromLocal8Bit(current);
    const QString config = dir.filePath(QStringLiteral("fonts.conf"));
    if (base == config)
        return config; // already ours (a restart within the same environment)
    const QString text =
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n  <include ignore_missing=\"yes\">%1</include>\n  <dir>%2</dir>\n"
                       "</fontconfig>\n")
            .arg(base.toHtmlEscaped(), dir.filePath(QStringLiteral("fonts")).toHtmlEscaped());
    if (!writeFileIfChanged(config, text.toUtf8()))
        return {};
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    return config;
#endif
}

void ScreenPreload::start(QQmlEngine &engine, const QUrl &url) {
    if (!url.isEmpty())
        m_components.push_back(std::make_unique<QQmlComponent>(&engine, url, QQmlComponent::Asynchronous));
}

void ScreenPreload::serve() {
    // The loader thread hands this thread its work as posted events of this one type, and the
    // screens post none of their own before the main window exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

void ScreenPreload::release() {
    m_components.clear();
}

ScreenPreload::ScreenPreload() = default;
ScreenPreload::~ScreenPreload() = default;

QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/widgets/Main.qml"));
}
