/*
 * Opens the client's sheets as coroutines that own everything a sheet needs. Each one registers a
 * controller, and for some a provider, shows the view, waits until the sheet is gone and any
 * request under way is answered, then removes what it registered. The registration also serves as
 * the "already open" flag, so skipping the removal would block the next opening. The member and
 * invite sheets depend on the open channel and are closed by a watcher when that channel changes.
 */
#include "sheets.h"

#include "core/registry.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/create_channel/providers/create_channel_provider.h"
#include "modules/feed/controllers/feed_group_member_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/controllers/push_notify_controller.h"
#include "modules/push_notify/providers/push_notify_provider.h"
#include "services/overlay/overlay_service.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcSheets, "SHEETS")

namespace {
// The URLs also identify open sheets: closeWhenChannelGoes finds and closes a sheet by the URL it
// was shown with, so both calls must use the same constant.
const QUrl
    kCreateChannelView(QStringLiteral("qrc:/qt/qml/Ovu/modules/create_channel/views/CreateChannelView.qml"));
const QUrl kMemberView(QStringLiteral("qrc:/qt/qml/Ovu/modules/feed/views/FeedGroupMemberView.qml"));
const QUrl kInviteView(QStringLiteral("qrc:/qt/qml/Ovu/modules/feed/views/FeedAddInviteUserView.qml"));
const QUrl kPushNotifyView(QStringLiteral("qrc:/qt/qml/Ovu/modules/push_notify/views/PushNotifyView.qml"));
constexpr int kInviteSheetWidth = 560;
constexpr int kPushNotifySheetWidth = 900;

/// Closes the sheet @p view as soon as @p channelId stops being the open channel (closed, left, the
/// user removed from it, another one opened from a toast): what the sheet would send is for a channel
/// that is gone. The connection ends with the returned object.
std::unique_ptr<QObject> closeWhenChannelGoes(const QUrl &view, qint64 channelId) {
    // Serves as the context object of the connection, so destroying it disconnects the lambda. The
    // caller must hold it for as long as the sheet is up. With no notifier registered it is
    // returned unconnected.
    auto watcher = std::make_unique<QObject>();
    if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>()) {
        QPointer<NotifierController> guard(notifier);
        QObject::connect(notifier, &NotifierController::activeChannelChanged, watcher.get(),
                         [guard, view, channelId] {
                             // For a sheet opened on channel 12, a signal that leaves 12 active
                             // does nothing, while 15 or no channel at all closes it, because an
                             // empty optional differs from every id. The sheetOpen test covers a
                             // sheet that has already gone.
                             if (guard && guard->activeChannelID() != channelId &&
                                 OverlayService::global().sheetOpen(view)) {
                                 qCInfo(lcSheets) << "The sheet's channel is not open any more: it closes";
                                 OverlayService::global().closeSheet(view);
                             }
                         });
    }
    return watcher;
}

std::optional<qint64> openChannelId() {
    const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    return notifier ? notifier->activeChannelID() : std::nullopt;
}
} // namespace

Sheets &Sheets::global() {
    static Sheets *sheets = new Sheets(); // lives until the process ends
    return *sheets;
}

// Without C++ ownership the QML engine could delete the object together with itself, while C++
// code still reaches it through global().
Sheets *Sheets::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(&global(), QJSEngine::CppOwnership);
    return &global();
}

QCoro::Task<> Sheets::createChannel() {
    Registry &registry = Registry::global();
    // The invite sheet registers the same controller type, so this also refuses to open while an
    // invite sheet is up, and the other way round.
    if (registry.isRegistered<CreateChannelController>()) {
        qCInfo(lcSheets) << "A channel sheet is open already";
        co_return;
    }
    registry.put(new CreateChannelProvider());
    registry.put(new CreateChannelController());
    // The controller could be removed while the coroutine is suspended; the guard then reads null
    // and the wait below is skipped.
    QPointer<CreateChannelController> guard(registry.find<CreateChannelController>());
    auto shown = OverlayService::global().sheet(kCreateChannelView);
    co_await std::move(shown);
    // A channel on its way when the sheet went is made and followed before its controller goes.
    if (guard && guard->isWorking())
        co_await qCoro(guard.data(), &CreateChannelController::isWorkingChanged);
    // Done last, after the wait, since the request needs both objects. The controller goes before
    // the provider, the reverse of how they were registered.
    registry.remove<CreateChannelController>(true);
    registry.remove<CreateChannelProvider>(true);
}

QCoro::Task<> Sheets::members() {
    Registry &registry = Registry::global();
    const std::optional<qint64> channelId = openChannelId();
    if (!channelId || registry.isRegistered<FeedGroupMemberController>())
        co_return;
    registry.put(new FeedGroupMemberController());
    // Lives in the coroutine's frame, so the connection holds across the suspension and ends when
    // the coroutine finishes.
    const std::unique_ptr<QObject> watcher = closeWhenChannelGoes(kMemberView, *channelId);
    auto shown = OverlayService::global().sheet(kMemberView, {{QStringLiteral("heightFactor"), 0.9}});
    co_await std::move(shown);
    registry.remove<FeedGroupMemberController>(true);
}

// Yields true when invitations were sent, and only after the success dialog is done. Yields false
// with no open channel, when a create or invite sheet is already up, or when nothing was sent.
QCoro::Task<bool> Sheets::invite(bool fromMemberSheet) {
    Registry &registry = Registry::global();
    const std::optional<qint64> channelId = openChannelId();
    if (!channelId || registry.isRegistered<CreateChannelController>())
        co_return false;
    registry.put(new CreateChannelProvider());
    auto *controller = new CreateChannelController();
    registry.put(controller);
    // Set before the sheet is shown, so the view finds the controller already bound to this
    // channel.
    controller->setInviteMode(*channelId);
    const std::unique_ptr<QObject> watcher = closeWhenChannelGoes(kInviteView, *channelId);
    // On top of the member sheet it takes 0.8 of the height at a width of 560; opened on its own
    // it takes 0.9 at full width.
    QVariantMap size{{QStringLiteral("heightFactor"), fromMemberSheet ? 0.8 : 0.9}};
    if (fromMemberSheet)
        size.insert(QStringLiteral("sheetWidth"), kInviteSheetWidth);
    else
        size.insert(QStringLiteral("fullWidth"), true);
    QPointer<CreateChannelController> guard(controller);
    auto shown = OverlayService::global().sheet(kInviteView, size);
    bool sent = OverlayService::confirmed(co_await std::move(shown));
    // Invitations on their way when the sheet went (sign-out, the channel closed) are answered first.
    if (guard && guard->isWorking())
        co_await qCoro(guard.data(), &CreateChannelController::isWorkingChanged);
    // Covers a sheet closed without a confirmation, for instance by the watcher, whose invitations
    // still went through. It has to be read before the controller is removed below.
    sent = sent || (guard && guard->hasInvited());
    registry.remove<CreateChannelController>(true);
    registry.remove<CreateChannelProvider>(true);
    if (!sent)
        co_return false;
    // While this coroutine was suspended the member sheet may have closed or been reopened for
    // another channel, so the controller is looked up again and its channel compared before its
    // list is refreshed.
    if (fromMemberSheet)
        if (auto *members = registry.findIfRegistered<FeedGroupMemberController>();
            members && members->channelId() == channelId)
            members->memberPages().refresh();
    auto success = OverlayService::global().dialog(QStringLiteral("InviteUserSuccessWidget"), {});
    co_await std::move(success);
    co_return true;
}

// The channel id is read for the log only. The task is not awaited: it starts at once and
// continues by itself after this function has returned.
void Sheets::openPushNotifyForOpenChannel() {
    const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    const std::optional<qint64> channelId = notifier ? notifier->activeChannelID() : std::nullopt;
    qCInfo(lcSheets).noquote() << QStringLiteral("Prepare push notify with active channelID: ") +
                                      (channelId ? QString::number(*channelId) : QStringLiteral("null")) +
                                      QStringLiteral("...");
    pushNotify();
}

QCoro::Task<> Sheets::pushNotify() {
    Registry &registry = Registry::global();
    if (registry.isRegistered<PushNotifyController>()) {
        qCInfo(lcSheets) << "A compose sheet is open already";
        co_return;
    }
    registry.put(new PushNotifyProvider());
    auto *controller = new PushNotifyController();
    registry.put(controller);
    QPointer<PushNotifyController> guard(controller);
    auto shown = OverlayService::global().sheet(
        kPushNotifyView,
        {{QStringLiteral("heightFactor"), 0.9}, {QStringLiteral("sheetWidth"), kPushNotifySheetWidth}});
    co_await std::move(shown);
    // A notice on its way keeps its controller and provider until the backend answered.
    if (guard && guard->isSending())
        co_await qCoro(guard.data(), &PushNotifyController::isSendingChanged);
    registry.remove<PushNotifyController>(true);
    registry.remove<PushNotifyProvider>(true);
}
