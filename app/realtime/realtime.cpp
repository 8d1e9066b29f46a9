#include "realtime.h"

#include "core/registry.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/desktop/tray_service.h"
#include "services/http/base_service_api.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"
#include "stomp_dispatch.h"

#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcToastClick, "NOTIFICATION")

void realtime::install() {
    setStompMessageHandler(&handleStompMessage);
    setToastActivationHandler(&onToastActivated);
    // A token the backend no longer takes ends the session as a sign-out does, said once.
    BaseServiceApi::setSessionEndedHandler([] {
        SignInController *signIn = Registry::global().findIfRegistered<SignInController>();
        if (!signIn || !signIn->isSignedIn())
            return;
        signIn->signOut();
        OverlayService::global().snackbar(QStringLiteral("เซสชันสิ้นสุดแล้ว"), QStringLiteral("กรุณาเข้าสู่ระบบอีกครั้ง"),
                                          SnackbarStyle::failure(), 8000);
    });
    // The gate knows which channel the user is looking at: the open one, while the window shows.
    ToastContext toasts;
    toasts.channelOnScreen = [](qint64 channelId) {
        const QQuickWindow *window = Registry::global().frameWindow();
        const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
        return window && window->isVisible() && window->visibility() != QWindow::Minimized && notifier &&
               notifier->activeChannelID() == channelId;
    };
    setToastContext(std::move(toasts));
    // Quiet hours sum up held notices under the channel's name as the followed lists show it.
    HeldToasts::global().setChannelNames([](qint64 channelId) -> std::optional<QString> {
        const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
        const std::shared_ptr<const Subscribe> channel =
            notifier ? notifier->followedChannel(channelId) : nullptr;
        return channel ? channel->channelName : std::nullopt;
    });
}

void realtime::onToastActivated(const ToastTarget &target) {
    bringWindowToFront(Registry::global().frameWindow());
    Registry &registry = Registry::global();
    if (target.isAlert) {
        if (HomeController *home = registry.findIfRegistered<HomeController>())
            home->navigationBottomTapped(2);
        return;
    }
    NotifierController *notifier = registry.findIfRegistered<NotifierController>();
    if (!notifier)
        return;
    qCInfo(lcToastClick) << "On activate: subscribe controller is registered";
    qCInfo(lcToastClick).noquote() << QStringLiteral("On activate: chanelID=") +
                                          (target.channelId ? QString::number(*target.channelId)
                                                            : QStringLiteral("null"));
    if (target.channelId && target.channelId != notifier->activeChannelID() && target.channelTypeId) {
        notifier->setActiveChannelID(*target.channelId, *target.channelTypeId);
        removeNotificationGroup(QString::number(*target.channelId));
    }
}
