// The baselines of the start benchmark: an empty Qt Quick window (or, with "controls", a window of a
// few Qt Quick Controls) that says "First frame" when its first frame is on screen, as the client
// says it for its first screen.
#include "baseline_windows.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // With "controls": the window of a few Qt Quick Controls.
    component.setData(baselineWindowQml(argc > 1 && QByteArray(argv[1]) == "controls"),
                      QUrl(QStringLiteral("qrc:/bench/empty.qml")));
    const std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        return 1;
    QObject::connect(
        window.get(), &QQuickWindow::frameSwapped, window.get(),
        [] {
            std::fprintf(stderr, "First frame\n");
            std::fflush(stderr);
        },
        Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
