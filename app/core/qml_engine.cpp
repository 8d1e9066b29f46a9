#include "qml_engine.h"

#include "logging.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QStandardPaths>

namespace {

/// Network pictures of the screens (avatars, notice pictures) go through a disk cache, so a channel
/// list drawn again after a restart shows its avatars without asking the avatar service again.
/// The engine may call create() from its loader threads: each call builds its own manager.
class CachingNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override {
        auto *manager = new QNetworkAccessManager(parent);
        auto *cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(imageCacheDirectory());
        cache->setMaximumCacheSize(kCacheBytes);
        manager->setCache(cache);
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return manager;
    }

private:
    static constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;
};

/// The bundled Sarabun (Thai and Latin) becomes the font of every screen, on any machine.
void loadAppFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (const char *name : {"Regular", "Medium", "SemiBold", "Bold"}) {
        const QString path = QStringLiteral(":/assets/fonts/Sarabun-%1.ttf").arg(QLatin1String(name));
        if (QFontDatabase::addApplicationFont(path) < 0)
            qCWarning(lcMain).noquote() << "Cannot load the font" << path;
    }
    QFont font(QStringLiteral("Sarabun"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

} // namespace

QString imageCacheDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("images"));
}

void prepareQmlEngine(QQmlEngine &engine) {
    loadAppFonts();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the factory.
    engine.setNetworkAccessManagerFactory(new CachingNetworkFactory);
}

QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/widgets/Main.qml"));
}
