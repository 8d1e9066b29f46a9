/*
 * Connects the notice stream, the toasts, the STOMP client, channel links and the end of a session
 * to the controllers that act on them. One install call hands over the callbacks; from then on
 * control enters through them. Controllers are looked up in the registry when a callback runs, not
 * at install, so the callbacks can be set before the controllers exist and hold no pointer to one
 * that has gone. A channel link waits a while for its controller; a tapped toast does not.
 */
#include "realtime.h"

#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/notice_records.h"
#include "services/desktop/channel_link.h"
#include "services/desktop/tray_service.h"
#include "services/http/base_service_api.h"
#include "services/notices/notice_stream.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"
#include "stomp_dispatch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcToastClick, "NOTIFICATION")
Q_LOGGING_CATEGORY(lcAlertList, "STOMP")

namespace {

/// The followed channels' and the directory's rows: what the client knows of which topic is whose.
template <class Match> std::shared_ptr<const Subscribe> followedRow(Match match) {
    const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    if (!notifier)
        return nullptr;
    // The open channel is tried before the lists, so it wins when several rows match, and it is
    // found even if neither list holds it.
    if (const auto open = notifier->itemNotifierActive(); open && match(*open))
        return open;
    for (const PagedList<Subscribe> *list :
         {&notifier->publicChannelPages(), &notifier->internalChannelPages()})
        for (const auto &row : list->items())
            if (row && match(*row))
                return row;
    return nullptr;
}

// The fallback after followedRow: it covers channels that are in the directory but not among the
// followed ones. Public rows come before internal ones, and null rows are skipped.
template <class Match> std::shared_ptr<const Channel> directoryRow(Match match) {
    ChannelController *channels = Registry::global().findIfRegistered<ChannelController>();
    if (!channels)
        return nullptr;
    for (const PagedList<Channel> *list :
         {&channels->publicDirectoryPages(), &channels->internalDirectoryPages()})
        for (const auto &row : list->items())
            if (row && match(*row))
                return row;
    return nullptr;
}

NoticeStream::Channels knownChannels() {
    NoticeStream::Channels channels;
    channels.channelOfTopic = [](const QString &topic) -> std::optional<qint64> {
        // The parameter is auto because the same test runs on Subscribe and Channel rows. It also
        // asks for a channelId, so a row with the right topic but no id is passed over and the
        // search goes on to the next one.
        const auto byTopic = [&topic](const auto &row) { return row.channelTopic == topic && row.channelId; };
        if (const auto row = followedRow(byTopic))
            return row->channelId;
        if (const auto row = directoryRow(byTopic))
            return row->channelId;
        return std::nullopt;
    };
    // The reverse lookup, with the same order of sources; here a row without a topic does not
    // count as a match.
    channels.topicOfChannel = [](qint64 channelId) -> std::optional<QString> {
        const auto byId = [channelId](const auto &row) {
            return row.channelId == channelId && row.channelTopic;
        };
        if (const auto row = followedRow(byId))
            return row->channelTopic;
        if (const auto row = directoryRow(byId))
            return row->channelTopic;
        return std::nullopt;
    };
    return channels;
}

} // namespace

void realtime::install() {
    setStompMessageHandler(&handleStompMessage);
    // The received notice's road: each owner takes its stage (the feed, the followed lists and the
    // inbox subscribe as their controllers start).
    NoticeStream::global().setChannels(knownChannels());
    toastNotices();
    keepNoticeRecords();
    // The inbox (and the side bar's dot) follow the store, which the record reached just before.
    static QObject inbox;
    // The context object is static because the subscription outlasts this function.
    NoticeStream::global().subscribe(NoticeStream::Stage::Inbox, &inbox, [](NoticeEvent &event) {
        if (!event.mine && Registry::global().isRegistered<AlertController>())
            qCInfo(lcAlertList) << "To refresh alert list...";
    });
    setToastActivationHandler(&onToastActivated);
    // A token the backend no longer takes ends the session as a sign-out does, said once.
    BaseServiceApi::setSessionEndedHandler([] {
        SignInController *signIn = Registry::global().findIfRegistered<SignInController>();
        // Several requests can be refused for the same token. The first one signs out, which
        // clears the user, so later calls return here and the message is not repeated.
        if (!signIn || !signIn->isSignedIn())
            return;
        signIn->signOut();
        // This must follow signOut, which closes overlays until none is left and would take the
        // message with it.
        OverlayService::global().snackbar(QStringLiteral("เซสชันสิ้นสุดแล้ว"), QStringLiteral("กรุณาเข้าสู่ระบบอีกครั้ง"),
                                          SnackbarStyle::failure(), 8000);
    });
    setChannelLinkHandler(&openChannelLink);
    // The gate knows which channel the user is looking at: the open one, while the window shows.
    ToastContext toasts;
    toasts.channelOnScreen = [](qint64 channelId) {
        const QQuickWindow *window = Registry::global().frameWindow();
        const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
        // A minimized window can still count as visible in Qt, so both are asked. Without a window
        // or a notifier the answer is false: the channel is not on screen.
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

namespace {

constexpr int kLinkRetryMs = 250;
constexpr int kLinkRetries = 40; // ten seconds for the home screen of a start with a link

/// Opens @p link once the followed channels are there (a start with a link builds them first).
void openWhenHomeIsThere(const ChannelLink &link, int tries) {
    NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    if (!notifier) {
        // The first look has tries 0 and the last has tries 40, so there are 41 looks with 40
        // waits of 250 ms between them. The link is captured by copy because the caller's
        // reference is gone when the timer fires; qApp as context drops the timer with the
        // application.
        if (tries < kLinkRetries)
            QTimer::singleShot(kLinkRetryMs, qApp, [link, tries] { openWhenHomeIsThere(link, tries + 1); });
        else
            qCWarning(lcToastClick) << "A channel link found no home screen to open in";
        return;
    }
    // The home page is selected before the channel opens in it. A missing home controller does not
    // stop the channel from opening.
    if (HomeController *home = Registry::global().findIfRegistered<HomeController>())
        home->navigationBottomTapped(HomeController::HomePage);
    notifier->openLinkedChannel(link.channelId, link.channelTypeId);
}

} // namespace

void realtime::openChannelLink(const ChannelLink &link) {
    // The window comes forward before the sign-in check, so that the user also sees the message
    // asking to sign in first.
    bringWindowToFront(Registry::global().frameWindow());
    const SignInController *signIn = Registry::global().findIfRegistered<SignInController>();
    if (!signIn || !signIn->isSignedIn()) {
        OverlayService::global().snackbar(QStringLiteral("ยังไม่ได้เข้าสู่ระบบ"),
                                          QStringLiteral("กรุณาเข้าสู่ระบบก่อน แล้วเปิดลิงก์กลุ่มอีกครั้ง"),
                                          SnackbarStyle::failure());
        return;
    }
    openWhenHomeIsThere(link, 0);
}

// Handles a tapped toast: an alert's toast leads to a home page and ends there, any other to its
// channel.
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
    // Switches only with both ids known and another channel open. With channel 3 open, a toast for
    // channel 7 opens 7 and removes the notification group "7"; with 7 already open, neither
    // happens here.
    if (target.channelId && target.channelId != notifier->activeChannelID() && target.channelTypeId) {
        notifier->setActiveChannelID(*target.channelId, *target.channelTypeId);
        removeNotificationGroup(QString::number(*target.channelId));
    }
}
