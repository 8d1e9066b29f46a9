/*
 * Lets the user compose a notice for one channel and sends it after a confirmation. send() checks
 * channel and text and opens the confirmation; sendToChosen() marks the sheet busy and posts
 * through onPressedPushNotifyButton(), which searches for the notice when the post gets no answer.
 * Unsent text is a draft held by NotifierController under the channel id, with 0 for no channel.
 * Collaborators are looked up in the registry when needed and may be absent, so a missing one
 * skips or fails its step. Coroutines copy what they need before waiting, because the sheet can
 * close in the meantime.
 */
#include "push_notify_controller.h"

#include "core/registry.h"
#include "data/channel_type.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/providers/feed_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/providers/push_notify_provider.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/notices/notice_stream.h"
#include "services/overlay/overlay_service.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <QPointer>
#include <qcoro/qcorotimer.h>

Q_LOGGING_CATEGORY(lcPushNotify, "PUSH NOTIFY")

PushNotifyController::PushNotifyController(QObject *parent)
    : Controller(parent)
    , m_channelPages(new PagedList<ChannelPushNotify>(this)) {
    m_channelPages->setKeyOf(&ChannelPushNotify::listKey);
    m_channelPages->setFetcher([this](int key) { return _fetchPage(key); });
    // Must run before the draft is read below, because the draft is looked up by m_channelId.
    presetOpenChannel();
    // The notice begun earlier for this channel (or before a channel was chosen) is there again.
    if (const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
        m_messageText = notifier->broadcastDraft(m_channelId.value_or(0));
}

// Reads both the channel and the text at the moment of the call, so a caller sets them first.
void PushNotifyController::keepDraft() {
    if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
        notifier->keepBroadcastDraft(m_channelId.value_or(0), m_messageText);
}

void PushNotifyController::presetOpenChannel() {
    const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    const std::optional<qint64> me = SignInController::signedInUserId();
    if (!notifier || !notifier->activeChannelID() || !me)
        return;
    // Only the creator posts to a channel: another open channel leaves the choice to the user.
    const std::shared_ptr<const Subscribe> open = notifier->itemNotifierActive();
    // The record has to belong to the active channel, not merely exist. The return above leaves
    // both compared values set, so two empty ones cannot pass as a match.
    if (!open || open->channelId != notifier->activeChannelID() || open->creater != me)
        return;
    // Set without channelChanged, as this runs from the constructor before anything can be
    // connected.
    m_channelId = notifier->activeChannelID();
    m_channelTypeId = notifier->activeChannelTypeId();
    m_channelName = notifier->activeChannelName().value_or(QString());
    // Makes chooseChannel() ignore choices. The property is declared CONSTANT, so the flag must
    // not change after construction.
    m_isPreset = true;
}

PushNotifyProvider *PushNotifyController::provider() const {
    return Registry::global().findIfRegistered<PushNotifyProvider>();
}

// An empty list means there are no channels, while nullopt means nobody is signed in, the provider
// is missing or the request failed. No member is touched after the wait.
QCoro::Task<std::optional<QList<ChannelPushNotify>>> PushNotifyController::fechTokens(int page,
                                                                                      QString search) {
    qCDebug(lcPushNotify) << "feching tokens...";
    const std::optional<qint64> userId = SignInController::signedInUserId();
    PushNotifyProvider *channels = provider();
    if (!userId || !channels)
        co_return std::nullopt;
    auto request = channels->getChannelToPushNotifyData(*userId, std::move(search), page);
    const Fetched<ChannelPushNotify> answer = co_await std::move(request);
    if (!answer.ok()) {
        qCDebug(lcPushNotify).noquote() << answer.error;
        co_return std::nullopt;
    }
    QList<ChannelPushNotify> out;
    for (const auto &channel : answer.value)
        out.append(*channel);
    co_return out;
}

QCoro::Task<PageResult<ChannelPushNotify>> PushNotifyController::_fetchPage(int pageKey) {
    const int page = PagedListModel::pageNumber(pageKey, PushNotifyProvider::kPageSize);
    // Read when the fetch starts, so a delayed refresh uses the latest search text.
    const QString search = m_searchText;
    QPointer<PushNotifyController> self(this);
    auto request = fechTokens(page, search);
    const std::optional<QList<ChannelPushNotify>> channels = co_await std::move(request);
    // Only nullopt is a failure; an empty list goes on as an ordinary last page.
    if (!channels)
        co_return PageResult<ChannelPushNotify>::failure(QStringLiteral("the channels could not be loaded"));
    QList<std::shared_ptr<ChannelPushNotify>> items;
    for (const ChannelPushNotify &c : *channels)
        items.append(std::make_shared<ChannelPushNotify>(c));
    // A full page may have a next one.
    co_return PageResult<ChannelPushNotify>::fromFetched(std::move(items), pageKey,
                                                         PushNotifyProvider::kPageSize);
}

void PushNotifyController::onSearchBox() {
    m_channelPages->refreshAfter(kSearchDebounceMs);
}

// Looks only through the pages loaded so far; an id that is not among them changes nothing and
// emits nothing.
void PushNotifyController::chooseChannel(qint64 channelId) {
    if (m_isPreset)
        return;
    for (const auto &channel : m_channelPages->items()) {
        if (channel && channel->channelId == channelId) {
            // The text typed so far goes with the channel; an empty box takes that channel's draft.
            NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
            if (notifier) {
                notifier->keepBroadcastDraft(m_channelId.value_or(0), QString());
                if (m_messageText.isEmpty())
                    setMessageText(notifier->broadcastDraft(channelId));
            }
            m_channelId = channel->channelId;
            m_channelTypeId = channel->channelTypeId;
            m_channelName = channel->channelName.value_or(QString());
            // Comes after m_channelId is set, since the draft is filed under it: text typed for
            // channel 5 is filed under 7 once 7 is chosen.
            keepDraft();
            if (!m_channelError.isEmpty()) {
                m_channelError.clear();
                Q_EMIT problemsChanged();
            }
            Q_EMIT channelChanged();
            return;
        }
    }
}

// False covers a refusal, a failed start and an unknown outcome alike, so the caller keeps the
// text in each of these cases.
QCoro::Task<bool> PushNotifyController::onPressedPushNotifyButton(qint64 channelId) {
    qCDebug(lcPushNotify) << "On pressed push notification...";
    const std::optional<qint64> sender = SignInController::signedInUserId();
    PushNotifyProvider *notices = provider();
    if (!sender || !notices)
        co_return false;
    const QString text = m_messageText; // as typed, taken now
    // Taken before the post, so that the later search can tell this notice from an older one with
    // the same text.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    auto request = notices->pushNotifyText(text, channelId, *sender);
    const std::optional<bool> answer = co_await std::move(request);
    bool ok = answer.value_or(false);
    // Only a missing answer starts the search; an explicit false is final and goes straight on.
    if (!answer) {
        // No answer in time: it may be stored all the same, even later (a slow backend). It is looked
        // for, in the channel and on the broker, before the user is offered to send it again (and
        // post it twice); the send button waits meanwhile.
        OverlayService &overlays = OverlayService::global();
        // Shown 5 seconds longer than the search period, 65 seconds by default, and closed by its
        // id as soon as the search ends.
        const int checking =
            overlays.snackbar(QStringLiteral("กำลังตรวจสอบการส่ง"),
                              QStringLiteral("ระบบตอบช้า กำลังตรวจดูว่าการแจ้งเตือนนี้ถึงกลุ่มแล้วหรือยัง"),
                              SnackbarStyle{}, m_lookForMs + 5000);
        auto look = lookForSentNotice(channelId, *sender, text, asked, m_lookForMs);
        const std::optional<bool> found = co_await std::move(look);
        overlays.close(checking);
        ok = found.value_or(false);
        // Three outcomes get their own words: found, looked for but not there, and could not be
        // looked at. The last two both leave ok false.
        overlays.snackbar(
            ok ? QStringLiteral("ส่งการแจ้งเตือนแล้ว") : QStringLiteral("ยังไม่ทราบผลการส่ง"),
            ok      ? QStringLiteral("ระบบตอบช้า แต่พบการแจ้งเตือนนี้ในกลุ่มแล้ว")
            : found ? QStringLiteral("ไม่พบการแจ้งเตือนนี้ในกลุ่ม ข้อความยังอยู่ หากส่งอีกครั้งแล้วระบบบันทึกครั้งแรกไว้ภายหลัง "
                                     "อาจมีการแจ้งเตือนซ้ำ 2 รายการ")
                    : QStringLiteral("ระบบตอบไม่ทันเวลาและตรวจสอบไม่ได้ ข้อความยังอยู่ โปรดดูในกลุ่มก่อนส่งอีกครั้ง "
                                     "หากส่งอีกครั้งอาจมีการแจ้งเตือนซ้ำ"),
            ok ? SnackbarStyle::success() : SnackbarStyle::failure(), 12000);
    }
    // An open feed reloads, whatever the answer.
    NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    if (notifier && notifier->activeChannelID())
        if (FeedController *feed = Registry::global().findIfRegistered<FeedController>())
            feed->messagePages().refresh();
    co_return ok;
}

// Reads page 1 without a search text. False means the page was read and holds no match; nullopt
// means it could not be read.
QCoro::Task<std::optional<bool>> PushNotifyController::findSentNotice(qint64 channelId, qint64 sender,
                                                                      QString text, QDateTime since) {
    FeedProvider *feed = Registry::global().findIfRegistered<FeedProvider>();
    if (!feed)
        co_return std::nullopt;
    auto page = feed->getMessageData(channelId, sender, 1, QString());
    const Fetched<Message> newest = co_await std::move(page);
    if (!newest.ok())
        co_return std::nullopt;
    // The clocks of this computer and the backend may differ a little.
    const QDateTime from = since.addSecs(-120);
    // The text must match exactly. With a post at 10:00:00 a match dated 09:58:00 or later counts,
    // one from 09:57:59 does not, and one without a date is accepted on sender and text alone.
    for (const auto &notice : newest.value)
        if (notice && notice->sender == sender && notice->content == text &&
            (!notice->createdAt || notice->createdAt->dateTime() >= from))
            co_return true;
    co_return false;
}

// Static, with its arguments taken by value, so it does not depend on the controller while it
// waits.
QCoro::Task<std::optional<bool>> PushNotifyController::lookForSentNotice(qint64 channelId, qint64 sender,
                                                                         QString text, QDateTime since,
                                                                         int forMs) {
    // The user's own notice coming back on the channel's topic settles it at once.
    auto arrived = std::make_shared<bool>(false);
    // Serves as the subscription's receiver and is the handle for removing it below.
    QObject watch;
    // Subscribed before the first look, so a notice arriving during that request is noticed too.
    // The lambda holds copies, hence the shared flag for reporting back.
    NoticeStream::global().subscribe(NoticeStream::Stage::Record, &watch, [=](NoticeEvent &event) {
        if (event.message.channelId == channelId && event.message.sender == sender &&
            event.message.content == text)
            *arrived = true;
    });
    QDeadlineTimer deadline(forMs);
    std::optional<bool> found;
    // Looks first and checks the time afterwards, so there is at least one look even with a period
    // of 0, and one more after the last pause.
    while (true) {
        auto check = findSentNotice(channelId, sender, text, since);
        const std::optional<bool> seen = co_await std::move(check);
        // An arrival on the broker outranks the read, even a read that failed.
        found = *arrived ? std::optional<bool>(true) : seen;
        // Found, out of time, or the channel could not be read (its error was shown once; asking
        // again would show it again and again).
        if (!found || *found || deadline.hasExpired())
            break;
        QTimer pause;
        pause.setSingleShot(true);
        // The last pause is cut to the time left: with 7000 ms and instant reads the looks fall at
        // 0, 3, 6 and 7 seconds. The minimum of 1 ms covers a deadline that passes just before
        // this line.
        pause.start(int(std::min<qint64>(kLookAgainMs, std::max<qint64>(1, deadline.remainingTime()))));
        co_await pause;
        if (*arrived) {
            found = true;
            break;
        }
    }
    // Each way out of the loop leads here, so the subscription ends before its receiver is
    // destroyed.
    NoticeStream::global().unsubscribe(&watch);
    // The log says "not found" for an unreadable channel as well; only the returned value keeps
    // the two apart.
    qCInfo(lcPushNotify) << "A notice without an answer in time was"
                         << (found.value_or(false) ? "found" : "not found");
    co_return found;
}

QCoro::Task<bool> PushNotifyController::sendToChosen() {
    // A second confirmation during a send answers false without posting again.
    if (!m_channelId || m_isSending)
        co_return false;
    QPointer<PushNotifyController> self(this);
    setSending(true);
    // Copied because the choice may change, or the controller be gone, by the time the post is
    // answered.
    const qint64 channelId = *m_channelId;
    const bool ok = co_await onPressedPushNotifyButton(channelId);
    // Sent: the draft goes, whether the sheet is still open or not.
    if (ok)
        if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
            notifier->keepBroadcastDraft(channelId, QString());
    if (self) {
        // Cleared before the text, because setMessageText() files drafts only while nothing is
        // being sent.
        self->setSending(false);
        // If another channel was chosen meanwhile, the text stays.
        if (ok && self->m_channelId == channelId)
            self->setMessageText(QString()); // sent: nothing of it is a draft any more
    }
    co_return ok;
}

// Does not post by itself: the confirmation dialog does so through confirmSend(), and its result
// says whether to go on.
QCoro::Task<> PushNotifyController::send() {
    if (m_isSending)
        co_return;
    // Nothing goes out without a channel and a text, and the sheet says which is missing.
    m_channelError = m_channelId ? QString() : QStringLiteral("กรุณาเลือกกลุ่มข่าวสารที่จะส่ง");
    // Trimming serves only this check: spaces alone are refused, but other text is posted with its
    // spaces as typed.
    m_textError = m_messageText.trimmed().isEmpty() ? QStringLiteral("กรุณาระบุข้อมูลข่าวสาร") : QString();
    // Emitted even when both errors are empty, so messages from an earlier attempt disappear.
    Q_EMIT problemsChanged();
    if (!m_channelError.isEmpty() || !m_textError.isEmpty())
        co_return;
    // Cannot be empty here, since a missing channel has set m_channelError and returned above.
    const qint64 channelId = *m_channelId;
    const std::optional<qint64> channelTypeId = m_channelTypeId;
    QPointer<PushNotifyController> self(this);
    auto asked = OverlayService::global().dialog(QStringLiteral("ConfirmPushNotifyWidget"), {});
    if (!OverlayService::confirmed(co_await std::move(asked)) || !self)
        co_return; // cancelled, dismissed or refused: the sheet stays with its text
    const NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>();
    // Decides whether the success dialog gets its close choice: it is withheld when the notice
    // went to the channel already open.
    const bool postedToOpen = notifier && notifier->activeChannelID() == channelId;
    auto told = OverlayService::global().dialog(QStringLiteral("PushNotifySuccessWidget"),
                                                {{QStringLiteral("showClose"), !postedToOpen}});
    const QString how = (co_await std::move(told)).toString();
    // Runs before the user's choice is examined, so the directory reloads however the dialog
    // ended. A missing type counts as internal.
    if (ChannelController *channels = Registry::global().findIfRegistered<ChannelController>())
        (channelTypeId == ChannelType::Public ? channels->publicDirectoryPages()
                                              : channels->internalDirectoryPages())
            .refresh();
    if (how != QLatin1String("view") && how != QLatin1String("close"))
        co_return; // the dialog went another way: the sheet stays
    // Emitted before the channel is opened. What follows uses local copies only, so it works even
    // if the sheet has gone.
    if (self)
        Q_EMIT self->finished(how);
    if (how == QLatin1String("view") && channelTypeId)
        if (NotifierController *open = Registry::global().findIfRegistered<NotifierController>())
            open->setActiveChannelID(channelId, *channelTypeId);
}

void PushNotifyController::setMessageText(const QString &text) {
    if (m_messageText == text)
        return;
    m_messageText = text;
    if (!m_isSending)
        keepDraft();
    // Spaces alone do not lift the error, in line with the check in send().
    if (!m_textError.isEmpty() && !text.trimmed().isEmpty()) {
        m_textError.clear();
        Q_EMIT problemsChanged();
    }
    Q_EMIT messageTextChanged();
}

// Does not reload the chooser; onSearchBox() does that separately.
void PushNotifyController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void PushNotifyController::setSending(bool sending) {
    if (m_isSending == sending)
        return;
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

// Without a channel this gives an invalid QVariant, which QML sees as undefined rather than as 0.
QVariant PushNotifyController::channelIdValue() const {
    return m_channelId ? QVariant(*m_channelId) : QVariant();
}

QVariant PushNotifyController::channelTypeIdValue() const {
    return m_channelTypeId ? QVariant(*m_channelTypeId) : QVariant();
}
