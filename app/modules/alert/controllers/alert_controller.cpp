/*
 * Keeps the signed-in user's alert inbox and carries out what is pressed in it. filterAlert loads
 * that user's records from the alert store into m_mine, and refilter passes those matching the
 * selected chip to the list model. Row actions enter through the press methods and tapAlert, which
 * check the row's kind and state; the methods doing the work read the record again from the store
 * and write the changed one back. The list is not edited directly by an action: the store's
 * signals bring the change to onStored or the handlers connected in onInit.
 */
#include "alert_controller.h"

#include "core/registry.h"
#include "data/alert_invite_join_channel_model.h"
#include "data/alert_request_join_channel_model.h"
#include "data/channel_type.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/channel/providers/channel_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/overlay/overlay_service.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAlertInbox, "ALERT INBOX")

namespace {

// Values of alertType, which keeps() matches for the two filtering chips. The press methods test
// the row's kind instead, which has its own words such as "invite" and "request".
const QString kInviteType = QStringLiteral("INVITE_JOIN_CHANNEL");
const QString kRequestType = QStringLiteral("REQUEST_JOIN_CHANNEL");

// Looks the object up at each call and gives null when it is not registered. Coroutines call it
// again after a co_await, because a pointer obtained before may no longer be valid.
template <class T> T *registered() {
    return Registry::global().findIfRegistered<T>();
}

/// The record @p alertId as stored now; nothing when it is gone or the store is closed.
std::optional<AlertBoxHive> storedRecord(const QString &alertId) {
    AlertBox *box = boxAlerts();
    return box ? box->get(alertId) : std::nullopt;
}

// Writes the record under its own id, so a changed copy replaces the stored one. False means
// either that the store is closed or that it did not take the record.
bool store(const AlertBoxHive &record) {
    AlertBox *box = boxAlerts();
    if (box && box->put(record.id, record))
        return true;
    qCWarning(lcAlertInbox).noquote() << QStringLiteral("The alert %1 could not be stored").arg(record.id);
    return false;
}

/// The payload of @p record read as @p Payload; nothing (logged) without one or when its shape is
/// wrong.
template <class Payload> std::optional<Payload> payload(const AlertBoxHive &record) {
    if (!record.data) {
        qCWarning(lcAlertInbox).noquote() << QStringLiteral("The alert %1 has no payload").arg(record.id);
        return std::nullopt;
    }
    // One key of the wrong JSON type rejects the whole payload, while absent keys pass. Callers
    // therefore still have to check each optional value they need.
    try {
        return Payload::fromJson(*record.data);
    } catch (const RecordError &error) {
        qCWarning(lcAlertInbox).noquote()
            << QStringLiteral("The alert %1 has a payload of the wrong shape: %2")
                   .arg(record.id, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

/// Marks the first entry of @p list for @p channelId followed.
void markFollowed(PagedList<Channel> &list, qint64 channelId) {
    for (const auto &channel : list.items()) {
        // Entries may be null, and an absent channel id compares unequal to any number. The item
        // is changed in place, so the list has to be told through notifyItem.
        if (channel && channel->channelId == channelId) {
            channel->isSubscribed = true;
            list.notifyItem(channel);
            return;
        }
    }
}

/// RAII: the row's action runs while this lives (its buttons show it and ignore presses).
class Busy {
public:
    Busy(AlertController *controller, QString alertId)
        : m_controller(controller)
        , m_id(std::move(alertId)) {
        m_controller->alertList().setBusy(m_id, true);
    }
    // Runs on every way out of the enclosing scope, an exception in a coroutine included, so a row
    // cannot stay busy after its action ends.
    ~Busy() {
        if (m_controller)
            m_controller->alertList().setBusy(m_id, false);
    }
    // A copy would clear the busy mark when the first of the two is destroyed, while the action
    // still runs.
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    // The controller can be destroyed while a coroutine holding this object is suspended; the
    // pointer then turns null and the destructor does nothing.
    QPointer<AlertController> m_controller;
    QString m_id;
};

} // namespace

AlertController::AlertController(QObject *parent)
    : Controller(parent)
    , m_alerts(new AlertListModel(this))
    , m_shown(new ShownAlertsModel(m_alerts, this)) {
    connect(m_alerts, &AlertListModel::countChanged, this, &AlertController::alertsChanged);
    // The name is looked up whenever the model asks, not kept here. It is empty when the notifier
    // is not registered, the channel is not followed or it has no name.
    m_alerts->setChannelNames([](qint64 channelId) {
        const NotifierController *notifier = registered<NotifierController>();
        const std::shared_ptr<const Subscribe> channel =
            notifier ? notifier->followedChannel(channelId) : nullptr;
        return channel ? channel->channelName.value_or(QString()) : QString();
    });
}

void AlertController::onInit() {
    if (AlertBox *box = boxAlerts()) {
        connect(box, &AlertBox::stored, this,
                [this](const QString &, const AlertBoxHive &record) { onStored(record); });
        // m_mine has to change along with the model: the next refilter rebuilds the rows from it
        // and would otherwise show the alerts as unread again.
        connect(box, &AlertBox::markedAllRead, this, [this] {
            for (AlertBoxHive &record : m_mine)
                record.isRead = true;
            m_alerts->markAllRead();
        });
        connect(box, &AlertBox::cleared, this, [this] {
            m_mine.clear();
            refilter();
        });
    }
    filterAlert();
}

// Copies of the rows in the list model, that is, after the chip filter, not all of m_mine.
QList<AlertBoxHive> AlertController::alerts() const {
    QList<AlertBoxHive> out;
    out.reserve(m_alerts->rows().size());
    for (const AlertRow &row : m_alerts->rows())
        out.append(row.record);
    return out;
}

bool AlertController::keeps(const AlertBoxHive &record) const {
    // The first test is needed because two empty optionals compare equal: without it, a record
    // with no user would match while no user is set.
    if (!m_userId || record.userId != m_userId)
        return false;
    if (m_choiceChips == kInvitations)
        return record.alertType == kInviteType;
    if (m_choiceChips == kJoinRequests)
        return record.alertType == kRequestType;
    // Any chip other than the two above filters by user alone.
    return true;
}

void AlertController::filterAlert() {
    const std::optional<qint64> userId = SignInController::signedInUserId();
    if (!userId)
        return; // nobody signed in: the list stays as it is
    // keeps and onStored compare records with this id, so after a change of user filterAlert has
    // to run before the new user's records are accepted.
    m_userId = userId;
    m_mine.clear();
    if (AlertBox *box = boxAlerts()) {
        QList<AlertBoxHive> all = box->readAll();
        m_mine.reserve(all.size());
        for (AlertBoxHive &record : all)
            if (record.userId == userId) {
                // The key is copied first, since the id inside the record must not be read once
                // the record is being moved from.
                const QString key = record.id;
                m_mine.emplace(key, std::move(record));
            }
    }
    refilter();
}

// Rebuilds the rows from memory without reading the store, so changing the chip is cheap and
// relies on m_mine being kept current.
void AlertController::refilter() {
    QList<AlertBoxHive> shown;
    shown.reserve(m_mine.size());
    for (const AlertBoxHive &record : std::as_const(m_mine))
        if (keeps(record))
            shown.append(record);
    m_alerts->reset(std::move(shown));
    // Sent explicitly because a reset can exchange the rows while their number stays the same, for
    // example 3 invitations for 3 join requests.
    Q_EMIT alertsChanged();
}

void AlertController::onStored(const AlertBoxHive &record) {
    if (!m_userId || record.userId != m_userId)
        return; // another user's record: never in this inbox
    // Kept even when the current chip hides it, so that it turns up once another chip is chosen.
    // The flag passed to apply says whether the record belongs in the list now.
    m_mine.insert(record.id, record);
    m_alerts->apply(record, keeps(record));
}

// An unknown label leaves the current filter alone. Choosing the current chip again sends no
// change signal but still rebuilds the list.
void AlertController::setChoiceChips(const QString &label) {
    if (!chipOptions().contains(label)) {
        qCWarning(lcAlertInbox).noquote() << QStringLiteral("No such chip: ") + label;
        return;
    }
    if (m_choiceChips != label) {
        m_choiceChips = label;
        Q_EMIT choiceChipsChanged();
    }
    refilter();
}

void AlertController::markAllAsRead() {
    qCInfo(lcAlertInbox) << "Marking all read...";
    // The store tells the list and the side bar's new-alert dot.
    if (AlertBox *box = boxAlerts(); box && !box->markAllAsRead())
        qCWarning(lcAlertInbox) << "Cannot mark the alerts read";
}

void AlertController::onPressedDecline(const QString &alertId) {
    std::optional<AlertBoxHive> record = storedRecord(alertId);
    if (!record)
        return;
    std::optional<AlertInviteJoinChannel> invitation = payload<AlertInviteJoinChannel>(*record);
    if (!invitation)
        return;
    // False records a refusal, as distinct from an unset value for an invitation not yet answered.
    invitation->isSubscribed = false;
    record->isRead = true;
    // The payload is replaced by what toJson writes, so keys that AlertInviteJoinChannel does not
    // list are dropped from the record.
    record->data = invitation->toJson().toObject();
    store(*record);
}

// The id is taken by value because the coroutine reads it after suspending, when a caller's
// reference could be gone. The result tells whether the subscription succeeded; a failure to
// update the alert afterwards does not turn it into false.
QCoro::Task<bool> AlertController::onPressedNewSubscribeFromAlert(QString alertId) {
    qCInfo(lcAlertInbox) << "New subscribe from alert... isWaitForApprove: false";
    const std::optional<AlertBoxHive> record = storedRecord(alertId);
    const std::optional<AlertInviteJoinChannel> invitation =
        record ? payload<AlertInviteJoinChannel>(*record) : std::nullopt;
    if (!invitation || !invitation->channelId)
        co_return false;
    ChannelController *channels = registered<ChannelController>();
    if (!channels)
        co_return false;
    const qint64 channelId = *invitation->channelId;
    const std::optional<qint64> channelTypeId = invitation->channelTypeId;
    if (!invitation->channelTopic) {
        qCWarning(lcAlertInbox).noquote() << QStringLiteral("The invitation %1 names no topic").arg(alertId);
        co_return false;
    }
    auto request = channels->addNewSubscribeChannel(channelId, *invitation->channelTopic, false);
    if (!co_await std::move(request))
        co_return false; // the error dialog has told the user; the alert and the directory stay

    if (ChannelController *now = registered<ChannelController>()) {
        // The directory's rows of the channel say it is followed, once it is.
        for (PagedList<Channel> *list : {&now->publicDirectoryPages(), &now->internalDirectoryPages()})
            if (list->hasItemList())
                markFollowed(*list, channelId);
        now->refreshNewSubscribeWebSocket();
    }
    // An invitation without a type code counts as internal (2), the same choice
    // ChannelType::selectsPublicList makes for an absent code.
    if (NotifierController *notifier = registered<NotifierController>())
        notifier->reloadFollowed(channelTypeId.value_or(ChannelType::Internal));
    // The record as it is now (an approval may have changed it meanwhile): only "isSubscribed" changes.
    std::optional<AlertBoxHive> now = storedRecord(alertId);
    std::optional<AlertInviteJoinChannel> current =
        now ? payload<AlertInviteJoinChannel>(*now) : std::nullopt;
    if (current) {
        current->isSubscribed = true;
        now->data = current->toJson().toObject();
        store(*now);
    }
    co_return true;
}

QCoro::Task<> AlertController::onPressedApproveJoin(QString alertId) {
    return answerJoinRequest(std::move(alertId), true);
}

QCoro::Task<> AlertController::onPressedDeclineApproveJoin(QString alertId) {
    return answerJoinRequest(std::move(alertId), false);
}

// Stores the decision, sends it, and reopens the request if sending fails. Past the co_await it
// uses only locals and free or global functions, no member of the controller, which may be gone by
// then.
QCoro::Task<> AlertController::answerJoinRequest(QString alertId, bool approve) {
    qCInfo(lcAlertInbox).noquote() << (approve ? "Approving join..." : "Decline approving join...");
    std::optional<AlertBoxHive> record = storedRecord(alertId);
    const std::optional<AlertRequestJoinChannel> request =
        record ? payload<AlertRequestJoinChannel>(*record) : std::nullopt;
    if (!request)
        co_return;
    if (!request->userId || !request->channelId) {
        // Nothing could tell the backend: no decision is stored that would never reach it.
        qCWarning(lcAlertInbox).noquote()
            << QStringLiteral("The join request %1 names no requester or channel; nothing is done")
                   .arg(alertId);
        co_return;
    }
    // The decision shows at once; the backend has the last word: a refused answer is taken back, so
    // the request can be answered again.
    const AlertBoxHive before = *record;
    record->isAccepted = approve;
    record->isRead = true;
    record->data = request->toJson().toObject();
    // An answer that cannot be stored is not sent, so the backend never holds a decision the inbox
    // does not show.
    if (!store(*record))
        co_return;
    ChannelProvider *provider = registered<ChannelProvider>();
    // A missing provider counts as a refused answer and leads to the same reopening below.
    const bool ok =
        provider &&
        (approve ? co_await provider->addNewSubscribeData(*request->userId, *request->channelId, false)
                 : co_await provider->deleteSubscribeData(*request->userId, *request->channelId, true));
    if (ok)
        co_return;
    qCWarning(lcAlertInbox).noquote()
        << QStringLiteral("The backend did not take the answer to %1; the request is open again")
               .arg(alertId);
    // Another change of the record meanwhile (a new request of the same person) is kept.
    if (const std::optional<AlertBoxHive> now = storedRecord(alertId);
        now && now->isAccepted == approve && now->data == record->data) {
        // Only the decision goes back; the record stays read. Example: approving sets isAccepted
        // from unset to true, and a refusal restores unset. If a new request has replaced the
        // record meanwhile, its unset isAccepted does not equal true and it is left alone.
        AlertBoxHive reopened = *now;
        reopened.isAccepted = before.isAccepted;
        store(reopened);
    }
    OverlayService::global().snackbar(QStringLiteral("ส่งคำตอบไม่สำเร็จ"),
                                      QStringLiteral("คำขอเข้าร่วมกลุ่มยังรอคำตอบ ลองอีกครั้งได้"),
                                      SnackbarStyle::failure());
}

QCoro::QmlTask AlertController::pressJoin(const QString &alertId) {
    return join(alertId);
}

QCoro::Task<bool> AlertController::join(QString alertId) {
    const AlertRow *row = m_alerts->row(alertId);
    // Only true blocks joining: an invitation declined earlier holds false and can still be
    // accepted.
    if (!row || row->kind != QLatin1String("invite") || row->details().isSubscribed == true ||
        m_alerts->isBusy(alertId))
        co_return false; // joined already, or this row's action runs
    // What is needed later is copied out now, since markAllAsRead and the wait can change the
    // model's rows and leave the row pointer dangling.
    const std::optional<qint64> channelId = row->details().channelId;
    const std::optional<qint64> channelTypeId = row->details().channelTypeId;
    const QString channelName = row->details().channelName;
    const bool needsApproval = row->details().isReqApprove;
    QPointer<AlertController> self(this);
    bool ok = false;
    {
        // The inner block ends the busy state as soon as the answer is in, before the snackbar is
        // shown.
        const Busy busy(this, alertId);
        markAllAsRead();
        ok = co_await onPressedNewSubscribeFromAlert(alertId);
    }
    // Without both values the snackbar's action would have no channel to open, so the join then
    // succeeds without a message.
    if (ok && channelId && channelTypeId) {
        const qint64 id = *channelId;
        const qint64 type = *channelTypeId;
        SnackbarStyle style{Qt::white, QColor(0x30, 0x30, 0x30), QStringLiteral("material/done_all"),
                            QColor(0x23, 0xB6, 0x3F)};
        OverlayService::global().snackbar(QStringLiteral("ตอบรับคำเชิญสำเร็จ"),
                                          QStringLiteral("คุณจะได้รับการแจ้งเตือนข่าวสารจาก ") + channelName, style,
                                          4000, [self, id, type] {
                                              if (!self)
                                                  return; // the inbox closed with home
                                              self->openChannel(id, type);
                                              self->markAllAsRead();
                                          });
    }
    // Does not depend on ok: the directories are refreshed after a failed join as well.
    if (needsApproval)
        if (ChannelController *channels = registered<ChannelController>()) {
            channels->publicDirectoryPages().refresh();
            channels->internalDirectoryPages().refresh();
        }
    co_return ok;
}

// Needs no Busy, because declining only writes to the store and finishes within this call.
void AlertController::pressDecline(const QString &alertId) {
    const AlertRow *row = m_alerts->row(alertId);
    if (!row || row->kind != QLatin1String("invite") || m_alerts->isBusy(alertId))
        return;
    markAllAsRead();
    onPressedDecline(alertId);
}

QCoro::QmlTask AlertController::pressApproveJoin(const QString &alertId) {
    return answerFromRow(alertId, true);
}

QCoro::QmlTask AlertController::pressDeclineApproveJoin(const QString &alertId) {
    return answerFromRow(alertId, false);
}

QCoro::Task<> AlertController::answerFromRow(QString alertId, bool approve) {
    const AlertRow *row = m_alerts->row(alertId);
    // has_value blocks a row that was approved as well as one that was declined. After a failed
    // answer the value is unset again, so the row can be pressed once more.
    if (!row || row->kind != QLatin1String("request") || row->record.isAccepted.has_value() ||
        m_alerts->isBusy(alertId))
        co_return; // decided already, or its answer is on its way
    // Lives until the coroutine ends, so the row stays busy through the reopening of a failed
    // request too.
    const Busy busy(this, alertId);
    markAllAsRead();
    co_await answerJoinRequest(alertId, approve);
}

void AlertController::showFollowedPage() const {
    if (m_showFollowedPage)
        m_showFollowedPage();
}

void AlertController::openChannel(qint64 channelId, qint64 channelTypeId) const {
    showFollowedPage();
    if (NotifierController *notifier = registered<NotifierController>())
        notifier->setActiveChannelID(channelId, channelTypeId);
}

void AlertController::tapAlert(const QString &alertId) {
    const AlertRow *row = m_alerts->row(alertId);
    if (!row || !row->details().channelId || !row->details().channelTypeId)
        return;
    // Copied before markAllAsRead, which may change the rows that the pointer refers to. Kinds not
    // handled below, such as "request", do nothing on a tap.
    const qint64 id = *row->details().channelId;
    const qint64 type = *row->details().channelTypeId;
    if (row->kind == QLatin1String("invite")) {
        if (row->details().isSubscribed != true)
            return; // only once joined
        markAllAsRead();
        openChannel(id, type);
    } else if (row->kind == QLatin1String("approve")) {
        showFollowedPage();
        if (NotifierController *notifier = registered<NotifierController>()) {
            // The section of the channel's type shows it expanded.
            if (type == ChannelType::Public) {
                // Setting the opposite value first makes the second call a real change, even if
                // the section already was in the wanted state. Public ends at true, internal at
                // false.
                notifier->setPublicSectionExpanded(false);
                notifier->setPublicSectionExpanded(true);
            } else if (type == ChannelType::Internal) {
                notifier->setPublicSectionExpanded(true);
                notifier->setPublicSectionExpanded(false);
            }
        }
        markAllAsRead();
        openChannel(id, type);
    } else if (row->kind == QLatin1String("newFeed")) {
        markAllAsRead();
        openChannel(id, type);
    }
}
