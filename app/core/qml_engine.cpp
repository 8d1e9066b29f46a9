#include "qml_engine.h"

#include "logging.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>

namespace {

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

void prepareQmlEngine(QQmlEngine &engine) {
    loadAppFonts();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/widgets/Main.qml"));
}
