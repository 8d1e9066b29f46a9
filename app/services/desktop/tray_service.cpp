/*
 * Runs the tray icon and its menu, and turns clicks and window close requests into signals for
 * others to act on. The setters store the unread total, the connection and the alert state;
 * toolTip() and drawIcon() build text and picture from those fields. Tooltip changes show at once,
 * while redraws are gathered by refreshIcon() behind a short timer. The setters also work before
 * setup(), which reads the stored state when it makes the icon.
 */
#include "tray_service.h"

#include "core/logging.h"
#include "core/preferences.h"
#include "services/notifications/show_notification.h"
#include "services/notifications/toast_sink.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

TrayService &TrayService::global() {
    static auto *service = new TrayService(); // lives until the process ends
    return *service;
}

void TrayService::setup() {
    if (m_icon)
        return;
    // The menu is not handed to the icon with setContextMenu(), so it opens only through
    // popUpContextMenu(). A QMenu takes only a widget as parent, which this object is not.
    m_menu = new QMenu();
    QAction *show = m_menu->addAction(QStringLiteral("Show Window"));
    show->setObjectName(QLatin1String(kShowWindow));
    m_menu->addSeparator()->setEnabled(false);
    QAction *exit = m_menu->addAction(QStringLiteral("Exit App"));
    exit->setObjectName(QLatin1String(kExitApp));
    connect(show, &QAction::triggered, this,
            [this] { Q_EMIT trayMenuItemClick(QLatin1String(kShowWindow)); });
    connect(exit, &QAction::triggered, this, [this] { Q_EMIT trayMenuItemClick(QLatin1String(kExitApp)); });

    m_icon = new QSystemTrayIcon(this);
    m_icon->setToolTip(toolTip());
    drawIcon(); // the tray shows no icon without a picture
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
    // The type first: the filter sees every event of the window, pointer moves included.
    auto *window = event->type() == QEvent::Close ? qobject_cast<QQuickWindow *>(watched) : nullptr;
    if (window) {
        // Ignoring the event tells the sender that the close was refused, and returning true keeps
        // it from the window's own handling. A directly connected listener of windowClose() has
        // run by the time isVisible() is asked, so the answer shows what it decided.
        event->ignore();
        Q_EMIT windowClose();
        if (!window->isVisible()) // a listener hid it to the tray
            hintOnceAtFirstClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TrayService::hintOnceAtFirstClose() {
    Preferences *preferences = Preferences::global();
    // Without preferences nothing could remember the hint, so it is not shown at all. A key that
    // was never stored counts as not shown yet.
    if (!preferences || preferences->getBool(QLatin1String(kTrayHintShownKey)).value_or(false))
        return;
    // A failed save is only logged; the toast still appears.
    if (!preferences->setBool(QLatin1String(kTrayHintShownKey), true))
        qCWarning(lcDesktop) << "The tray hint could not be remembered";
    Toast toast;
    toast.group = QStringLiteral("tray-hint");
    toast.title = QString::fromUtf8(kTrayHintTitle);
    toast.body = QString::fromUtf8(kTrayHintText);
    toast.iconPath = getAssetImagePath();
    ToastSink::global().show(std::move(toast));
    qCInfo(lcDesktop) << "The window went to the tray for the first time: the hint is shown";
}

void bringWindowToFront(QQuickWindow *window) {
    if (!window)
        return;
    if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden)
        window->showNormal();
    window->show();
    // raise() changes the stacking and requestActivate() asks for the focus; neither does the
    // other's work.
    window->raise();
    window->requestActivate();
}

QString TrayService::toolTip() const {
    QString text = QStringLiteral("OVU Notification Services");
    if (!m_connected)
        text += QStringLiteral("\nขาดการเชื่อมต่อกับระบบแจ้งเตือน กำลังเชื่อมต่อใหม่");
    if (m_unread > 0)
        text += QStringLiteral("\nข่าวสารที่ยังไม่ได้อ่าน %1 รายการ").arg(m_unread);
    if (!m_alertsKept)
        text += QStringLiteral("\nเก็บการแจ้งเตือนใหม่ลงเครื่องไม่ได้ (พื้นที่เต็มหรือเขียนไม่ได้)");
    return text;
}

void TrayService::setAlertsKept(bool kept) {
    if (kept == m_alertsKept)
        return;
    m_alertsKept = kept;
    // The picture does not depend on this state, so only the tooltip is renewed and no redraw is
    // scheduled.
    if (m_icon)
        m_icon->setToolTip(toolTip());
}

void TrayService::setUnreadCount(int count) {
    // A negative total counts as 0, so setting -3 when nothing is unread changes nothing.
    count = qMax(0, count);
    if (count == m_unread)
        return;
    m_unread = count;
    refreshIcon();
}

void TrayService::setConnected(bool connected) {
    if (connected == m_connected)
        return;
    m_connected = connected;
    refreshIcon();
}

void TrayService::refreshIcon() {
    if (!m_icon)
        return;
    m_icon->setToolTip(toolTip());
    // A pending timer is left to run and not restarted, so a steady stream of changes still gets a
    // redraw about every 50 ms. drawIcon() reads the fields when the timer fires and so shows the
    // latest total.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(kIconRedrawDelayMs, this, [this] {
        m_redrawPending = false;
        drawIcon();
    });
}

void TrayService::drawIcon() {
    if (!m_icon)
        return;
    const QString badgeText =
        m_unread <= 0 ? QString() : (m_unread > 99 ? QStringLiteral("99+") : QString::number(m_unread));
    // The key holds everything the picture depends on. Going from 120 to 130 unread gives "on:99+"
    // both times and skips the drawing, though the tooltip has the exact number. m_drawn starts
    // empty, which matches no key, so the first call draws.
    const QString shown = (m_connected ? QStringLiteral("on:") : QStringLiteral("off:")) + badgeText;
    if (shown == m_drawn)
        return; // the picture would be the same
    m_drawn = shown;
    // The app icon, grey while disconnected, with a red badge for the unread total.
    QImage image = QIcon(QStringLiteral(":/assets/images/AppIcon.svg")).pixmap(64, 64).toImage();
    // The loop below treats each pixel as a 32-bit QRgb, which this format guarantees. Its colours
    // are premultiplied, and a weighted mean of them cannot exceed the alpha, so the grey pixels
    // stay valid.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!m_connected) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(line[x]);
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
    }
    // Painted after the greying, so the badge stays red while disconnected.
    if (m_unread > 0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // 28 + 36 = 64, the size asked of pixmap(): the circle touches the right edge at the top.
        const QRectF badge(28, 0, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0x43, 0x43));
        painter.drawEllipse(badge);
        QFont font = painter.font();
        font.setBold(true);
        // "99+" has three characters and needs the smaller font to fit the circle; one or two
        // digits get 20 pixels.
        font.setPixelSize(m_unread > 99 ? 14 : 20);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, badgeText);
    }
    m_icon->setIcon(QIcon(QPixmap::fromImage(image)));
}
