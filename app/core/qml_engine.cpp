#include "qml_engine.h"

#include <QQmlEngine>

void prepareQmlEngine(QQmlEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl mainWindowUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ovu/widgets/Main.qml"));
}
