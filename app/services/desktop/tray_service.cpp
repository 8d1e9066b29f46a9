#include "tray_service.h"

#include "core/logging.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>

TrayService &TrayService::global() {
    static auto *service = new TrayService(); // lives until the process ends
    return *service;
}

void TrayService::setup() {
    if (m_icon)
        return;
    m_menu = new QMenu();
    QAction *show = m_menu->addAction(QStringLiteral("Show Window"));
    show->setObjectName(QLatin1String(kShowWindow));
    m_menu->addSeparator()->setEnabled(false);
    QAction *exit = m_menu->addAction(QStringLiteral("Exit App"));
    exit->setObjectName(QLatin1String(kExitApp));
    connect(show, &QAction::triggered, this,
            [this] { Q_EMIT trayMenuItemClick(QLatin1String(kShowWindow)); });
    connect(exit, &QAction::triggered, this, [this] { Q_EMIT trayMenuItemClick(QLatin1String(kExitApp)); });

    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/images/AppIcon.svg")), this);
    m_icon->setToolTip(QStringLiteral("OVU Notification Services"));
    // The menu opens through trayIconRightMouseDown's listener, as the left click shows the window.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT trayIconMouseDown();
        else if (reason == QSystemTrayIcon::Context)
            Q_EMIT trayIconRightMouseDown();
    });
    m_icon->show();
    qCInfo(lcDesktop) << "Tray icon set; system tray available:" << QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayService::popUpContextMenu() {
    if (m_menu)
        m_menu->popup(QCursor::pos());
}

void TrayService::preventClose(QQuickWindow *window) {
    window->installEventFilter(this);
}

bool TrayService::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Close && qobject_cast<QQuickWindow *>(watched)) {
        event->ignore();
        Q_EMIT windowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void bringWindowToFront(QQuickWindow *window) {
    if (!window)
        return;
    if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden)
        window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}
