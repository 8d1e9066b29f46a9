#include "home_controller.h"

#include "core/preferences.h"
#include "core/registry.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/tray_service.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"

#include <QKeySequence>
#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcHome, "HOME")

HomeController::HomeController(QObject *parent)
    : Controller(parent) {}

void HomeController::onInit() {
    // Stops with this controller (the connection ends when it is destroyed).
    connect(&TrayService::global(), &TrayService::windowClose, this, &HomeController::onWindowClose);
    if (AlertBox *box = boxAlerts()) {
        connect(box, &AlertBox::unreadCountChanged, this, [this](int count) { setIsHasNewAlert(count > 0); });
        // A full or read-only disk: said once when it starts and once when it ends; toasts and counts
        // go on meanwhile, and the alerts held in memory are stored once the disk takes them.
        connect(box, &AlertBox::keepsNewAlertsChanged, this, &HomeController::onAlertsKept);
        if (!box->keepsNewAlerts())
            onAlertsKept(false);
    } else {
        onAlertsKept(false); // no store at all (a folder that cannot be written): toasts and counts only
    }
    setIsHasNewAlert(countUnreadAlerts() > 0);
}

QVariantList HomeController::refreshKeys() {
    QVariantList keys;
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Refresh))
        keys << key.toString(QKeySequence::PortableText);
    return keys;
}

void HomeController::refreshPage() {
    if (m_navBottomSelectedIndex == HomePage) {
        if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
            notifier->reloadListsAndFeed();
    } else if (m_navBottomSelectedIndex == NewsPage) {
        if (ChannelController *channels = Registry::global().findIfRegistered<ChannelController>())
            channels->reloadDirectory();
    }
}

void HomeController::reloadLists() {
    if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
        notifier->reloadListsAndFeed();
    if (ChannelController *channels = Registry::global().findIfRegistered<ChannelController>())
        channels->reloadDirectory(true);
}

void HomeController::onAlertsKept(bool kept) {
    TrayService::global().setAlertsKept(kept);
    if (kept)
        OverlayService::global().snackbar(QStringLiteral("เก็บการแจ้งเตือนได้แล้ว"),
                                          QStringLiteral("การแจ้งเตือนที่มาระหว่างนั้นบันทึกลงเครื่องครบแล้ว"),
                                          SnackbarStyle::success());
    else
        OverlayService::global().snackbar(
            QStringLiteral("เก็บการแจ้งเตือนใหม่ไม่ได้"),
            // Only what is true: they are kept in this run's memory until the disk takes them, and are
            // lost if the client ends before.
            QStringLiteral("พื้นที่ในเครื่องเต็มหรือเขียนไม่ได้ การแจ้งเตือนยังแสดงตามปกติและจะบันทึกเมื่อเขียนได้ "
                           "หากปิดโปรแกรมก่อนนั้น การแจ้งเตือนที่ยังไม่ได้บันทึกจะหายไป"),
            SnackbarStyle::failure(), 10000);
}

int HomeController::countUnreadAlerts() {
    const AlertBox *box = boxAlerts();
    return box ? box->unreadCount() : 0;
}

void HomeController::onWindowClose() {
    if (QQuickWindow *window = Registry::global().frameWindow())
        window->hide();
}

void HomeController::onReady() {
    // Lists shown after a long while in the tray are reloaded: follows, approvals and notices of
    // other devices, or a connection that quietly missed something, may have changed them. (The
    // window exists by the first frame.)
    if (QQuickWindow *window = Registry::global().frameWindow())
        m_windowWatch = connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) {
                m_hidden.start();
                return;
            }
            if (m_hidden.isValid() && m_hidden.elapsed() >= m_staleAfterMs) {
                qCInfo(lcHome) << "Shown after" << m_hidden.elapsed() / 1000
                               << "s in the tray: the lists reload";
                reloadLists();
            }
            m_hidden.invalidate();
        });
    if (Preferences *preferences = Preferences::global())
        stompWebSocketActivateForeground(
            preferences->getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList()));
    if (Registry::global().isRegistered<UpdaterController>())
        Registry::global().find<UpdaterController>()->startAutoUpdateCheck();
}

void HomeController::onClose() {
    disconnect(&TrayService::global(), nullptr, this, nullptr);
    disconnect(m_windowWatch);
    TrayService::global().setAlertsKept(true); // the next session says it again if it must
    stompWebSocketDeactivateForeground();
}

void HomeController::setIsHasNewAlert(bool value) {
    if (m_isHasNewAlert == value)
        return;
    m_isHasNewAlert = value;
    Q_EMIT isHasNewAlertChanged();
}

void HomeController::navigationBottomTapped(int index) {
    if (index < HomePage || index > SettingPage)
        return;
    onPageChanged(index);
    if (index == AlertPage) {
        m_alertPageOpened = true;
    } else if (m_alertPageOpened) {
        m_alertPageOpened = false;
        // The store tells the dot and the inbox.
        if (AlertBox *box = boxAlerts())
            box->markAllAsRead();
    }
}

void HomeController::onPageChanged(int index) {
    if (m_navBottomSelectedIndex == index)
        return;
    m_navBottomSelectedIndex = index;
    Q_EMIT navBottomSelectedIndexChanged();
}
