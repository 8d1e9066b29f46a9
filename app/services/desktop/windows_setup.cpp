#include "windows_setup.h"

#include <QQuickWindow>
#include <QTimer>

bool setupWindowsFeatures() {
    return true;
}

void showWhenReady(QQuickWindow *window) {
    QTimer::singleShot(0, window, [window] {
        window->resize(1040, 800);
        window->show();
        window->requestActivate();
    });
}
