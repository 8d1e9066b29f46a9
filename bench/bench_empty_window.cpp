// The baselines of the start and memory benchmarks: an empty Qt Quick window (or, with "controls", a
// window of a few Qt Quick Controls; with "text", a plain Qt Quick window of Thai text rows) in a
// program that links nothing of ours. It says "First frame" when its first frame is on screen, as the
// client says it for its first screen. With "memory" it then waits as the memory benchmark waits for
// the client's screens and prints its resident memory as a JSON line.
#include "baseline_windows.h"
#include "resident_memory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const BaselineWindow kind = arguments.contains(QLatin1String("controls")) ? BaselineWindow::Controls
                                : arguments.contains(QLatin1String("text"))   ? BaselineWindow::ThaiText
                                                                              : BaselineWindow::Empty;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(baselineWindowQml(kind), QUrl(QStringLiteral("qrc:/bench/empty.qml")));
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
    if (arguments.contains(QLatin1String("memory"))) {
        QElapsedTimer settled;
        settled.start();
        while (settled.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("{\"mode\": \"%s\", \"channels\": 0, \"rss_kib\": %ld, \"pss_kib\": %ld}\n",
                    kind == BaselineWindow::Controls   ? "controls_alone"
                    : kind == BaselineWindow::ThaiText ? "text_alone"
                                                       : "empty_alone",
                    residentKiB(), proportionalKiB());
        return 0;
    }
    return QGuiApplication::exec();
}
