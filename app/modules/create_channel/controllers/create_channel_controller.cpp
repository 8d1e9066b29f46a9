#include "create_channel_controller.h"

#include "core/registry.h"
#include "data/channel_type.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/channel/providers/channel_provider.h"
#include "modules/create_channel/providers/create_channel_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/topic_enum.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCreateChannel, "CREATE CHANNEL")

namespace {

// Looked up for each request instead of being kept; callers test for null and give up without
// sending anything.
CreateChannelProvider *provider() {
    return Registry::global().findIfRegistered<CreateChannelProvider>();
}

// Keeps "no entry" apart from "entry set to false", a difference that toggleHospcode and
// hospcodeEntry depend on.
template <class K> std::optional<bool> entryOf(const QList<QPair<K, bool>> &entries, K key) {
    for (const auto &[k, v] : entries)
        if (k == key)
            return v;
    return std::nullopt;
}

// Updates an existing entry in place, so a key occurs once and keeps its position: choosing 3,
// then 1, then dropping and choosing 3 again still gives 3, 1.
template <class K> void setEntry(QList<QPair<K, bool>> &entries, K key, bool value) {
    for (auto &entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries.append({key, value});
}

} // namespace

CreateChannelController::CreateChannelController(QObject *parent)
    : Controller(parent)
    , m_invitePages(new PagedList<GoogleUser>(this)) {
    m_invitePages->setKeyOf(&GoogleUser::listKey);
    // hasUnsavedInput notifies through inputChanged; forwarding both signals here spares the
    // setters from emitting it themselves.
    connect(this, &CreateChannelController::formChanged, this, &CreateChannelController::inputChanged);
    connect(this, &CreateChannelController::selectionChanged, this, &CreateChannelController::inputChanged);
}

void CreateChannelController::onInit() {
    // Set before the fetcher is attached, so the first page already carries the user's facility
    // codes, joined by commas. With nobody signed in the filter stays empty.
    if (SignInController *signIn = Registry::global().findIfRegistered<SignInController>();
        signIn && signIn->user())
        m_hospcodeFilter = signIn->user()->hospitalCodes.join(QLatin1Char(','));
    m_invitePages->setFetcher([this](int key) { return _fetchPage(key); });
    _fetchHospcodePage();
}

void CreateChannelController::onClose() {
    m_invitePages->cancelPendingRefresh();
}

// Both values are stored before the signal, so its handlers see the finished mode. _fetchPage
// passes the channel id only while the creating flag is off.
void CreateChannelController::setInviteMode(qint64 channelId) {
    m_isCreatingChannel = false;
    m_inviteChannelId = channelId;
    Q_EMIT modeChanged();
}

QCoro::Task<> CreateChannelController::_fetchHospcodePage() {
    const std::optional<qint64> userId = SignInController::signedInUserId();
    CreateChannelProvider *channels = provider();
    // The loading flag keeps a retry from starting a second request while one is still on its way.
    if (!userId || !channels || m_loadingHospitals)
        co_return;
    QPointer<CreateChannelController> self(this);
    m_loadingHospitals = true;
    // Cleared before the signal, so a retry after a failure shows as loading again: no list and no
    // failure means that the answer is still awaited.
    m_hospitalListFailed = false;
    Q_EMIT hospitalListChanged();
    auto request = channels->getHospital(*userId, 1);
    std::optional<QList<Hospcode>> hospitals = co_await std::move(request);
    if (!self)
        co_return; // the sheet closed meanwhile
    m_loadingHospitals = false;
    m_hospitalList = std::move(hospitals);
    // A failed load says so (with a retry) instead of loading for ever.
    m_hospitalListFailed = !m_hospitalList;
    Q_EMIT hospitalListChanged();
}

QCoro::Task<PageResult<GoogleUser>> CreateChannelController::_fetchPage(int pageKey) {
    const int page = PagedListModel::pageNumber(pageKey, kPageSize);
    const std::optional<qint64> userId = SignInController::signedInUserId();
    CreateChannelProvider *channels = provider();
    PageResult<GoogleUser> result;
    if (!userId) {
        result = PageResult<GoogleUser>::failure(QStringLiteral("nobody is signed in"));
    } else if (!channels) {
        result = PageResult<GoogleUser>::failure(QStringLiteral("the channel service is not available"));
    } else {
        // While creating there is no channel yet, so no id is sent; in invite mode the stored id
        // goes along.
        auto request =
            channels->getUserHospitalsToInvite(m_isCreatingChannel ? std::nullopt : m_inviteChannelId,
                                               *userId, m_hospcodeFilter, m_inviteSearchText, page);
        const Fetched<GoogleUser> users = co_await std::move(request);
        result = users.ok() ? PageResult<GoogleUser>::fromFetched(users.value, pageKey, kPageSize)
                            : PageResult<GoogleUser>::failure(users.error);
    }
    // Failures from all three branches meet here, so a missing sign-in is logged like a refused
    // request.
    if (result.kind == PageResult<GoogleUser>::Failure)
        qCWarning(lcCreateChannel).noquote() << "Users to invite, page" << page << "failed:" << result.error;
    co_return result;
}

void CreateChannelController::onSearchBox() {
    m_invitePages->refreshAfter(kSearchDebounceMs);
}

bool CreateChannelController::isUsableChannelName(const QString &name) {
    if (name.trimmed().isEmpty())
        return false;
    // The first six characters of the topic are skipped and hyphens dropped from the rest: a rest
    // of "--" leaves nothing and is refused, while "a-b" leaves "ab" and passes. A topic of six
    // characters or fewer is refused too.
    const QString topic = channelTopicOf(name);
    QString slug = topic.mid(6);
    slug.remove(QLatin1Char('-'));
    if (slug.isEmpty())
        return false; // nothing but separators and signs: no topic of its own
    // The topic is compared, not the name, so a differently written name that yields a fixed topic
    // is refused as well.
    for (const auto &[fixed, kind] : topicMap())
        if (topic == fixed)
            return false; // the broker topic every client hears
    return true;
}

// All four flags are worked out before the signal, without stopping at the first failure, so the
// form can mark every wrong field at once.
bool CreateChannelController::validForm() {
    m_validName = isUsableChannelName(m_nameText);
    m_validDesc = !m_descText.trimmed().isEmpty();
    // Exactly one type must be set; both start false, so an untouched form fails here.
    m_validType = m_internal != m_public;
    // Only an internal channel needs a facility; a public one passes with none chosen.
    m_validHospcode = !(m_internal && countSelectedHospcode() < 1);
    Q_EMIT formChanged();
    return m_validName && m_validType && m_validDesc && m_validHospcode;
}

void CreateChannelController::onPageChanged(int index) {
    setActiveStep(index + 1);
}

QCoro::Task<> CreateChannelController::onPressedNextButton() {
    if (m_activeStep == 1) {
        if (validForm())
            onPageChanged(1);
        co_return;
    }
    // The user list's facility filter edits the same choices that the form checks, so an internal
    // channel can lose its last facility after step 1. The check therefore runs again, and a
    // failure leads back to step 1.
    if (!validForm()) {
        onPageChanged(0);
        co_return;
    }
    if (m_isCreating || isWorking())
        co_return; // a second press while the channel is being made: one channel per sheet
    QPointer<CreateChannelController> self(this);
    // Lives until the coroutine ends, so isWorking covers the follow as well as the creation and
    // is still true while finished is emitted.
    const Working working(this);
    auto create = onPressedCreateChannelButton();
    const std::optional<Channel> channel = co_await std::move(create);
    if (!self || !channel || !channel->channelId)
        co_return; // the sheet stays open with everything entered
    // From here the channel exists, so finished depends only on the controller still being alive,
    // not on how the follow went.
    auto follow = onPressedNewSubscribe(*channel);
    co_await std::move(follow);
    if (self)
        Q_EMIT finished();
}

QCoro::Task<std::optional<Channel>> CreateChannelController::onPressedCreateChannelButton() {
    if (!validForm()) {
        onPageChanged(0);
        co_return std::nullopt;
    }
    const std::optional<qint64> userId = SignInController::signedInUserId();
    CreateChannelProvider *channels = provider();
    if (!userId || !channels)
        co_return std::nullopt;
    QPointer<CreateChannelController> self(this);
    setIsCreating(true);
    QList<qint64> receivers;
    for (const auto &[id, chosen] : m_selectedUserIds)
        if (chosen)
            receivers.append(id);
    std::optional<QStringList> codes;
    if (m_internal) {
        const QStringList chosen = chosenHospcodes();
        if (!chosen.isEmpty())
            codes = chosen;
    }
    const QString name = m_nameText;
    const qint64 typeId = m_public ? ChannelType::Public : ChannelType::Internal;
    auto request =
        channels->createNewChannel(name, m_descText, m_public, m_reqApprove, receivers, *userId, codes);
    const ChannelCreation created = co_await std::move(request);
    std::optional<Channel> channel = created.channel;
    const bool ours = created.conflict && self && m_unknownCreation == name;
    if (created.conflict && !ours) {
        // The name is another channel's: said in words, not as the backend's raw error.
        OverlayService::global().snackbar(QStringLiteral("มีกลุ่มชื่อนี้อยู่แล้ว"),
                                          QStringLiteral("ตั้งชื่อกลุ่มอื่นแล้วสร้างอีกครั้ง"), SnackbarStyle::failure(),
                                          8000);
    } else if (created.unknown || ours) {
        // No answer in time (or a 409 for the creation of this sheet that had none): the channel
        // may be made, even later. The directory tells, looked at for a while, before another is
        // offered; the create button waits meanwhile.
        OverlayService &overlays = OverlayService::global();
        const int checking = overlays.snackbar(QStringLiteral("กำลังตรวจสอบการสร้างกลุ่ม"),
                                               QStringLiteral("ระบบตอบช้า กำลังตรวจดูว่าสร้างกลุ่มแล้วหรือยัง"),
                                               SnackbarStyle{}, m_lookForMs + 5000);
        auto check = lookForCreatedChannel(*userId, typeId, name, ours ? 0 : m_lookForMs);
        const std::optional<std::optional<Channel>> found = co_await std::move(check);
        overlays.close(checking);
        const bool made = found && *found;
        if (made)
            channel = **found;
        if (self)
            m_unknownCreation = made ? QString() : name;
        overlays.snackbar(
            made ? QStringLiteral("สร้างกลุ่มแล้ว") : QStringLiteral("ยังไม่ทราบผลการสร้างกลุ่ม"),
            made    ? QStringLiteral("ระบบตอบช้า แต่พบกลุ่มนี้ในรายการกลุ่มแล้ว")
            : found ? QStringLiteral("ระบบตอบไม่ทันเวลาและยังไม่พบกลุ่มนี้ ข้อมูลยังอยู่ สร้างอีกครั้งได้")
                    : QStringLiteral("ระบบตอบไม่ทันเวลาและตรวจสอบไม่ได้ ข้อมูลยังอยู่ โปรดดูรายการกลุ่มก่อนสร้างอีกครั้ง"),
            made ? SnackbarStyle::success() : SnackbarStyle::failure(), 8000);
    }
    if (!self)
        co_return std::nullopt;
    setIsCreating(false);
    if (!channel || !channel->channelId)
        co_return std::nullopt;
    qCInfo(lcCreateChannel).noquote()
        << QStringLiteral("Create channel successed [ID:%1]").arg(*channel->channelId);
    co_return channel;
}

QCoro::Task<std::optional<std::optional<Channel>>>
CreateChannelController::lookForCreatedChannel(qint64 userId, qint64 channelTypeId, QString name, int forMs) {
    QDeadlineTimer deadline(forMs);
    while (true) {
        auto check = findCreatedChannel(userId, channelTypeId, name);
        std::optional<std::optional<Channel>> found = co_await std::move(check);
        // Found, the directory unreadable (its error was shown once), or out of time.
        if (!found || *found || deadline.hasExpired())
            co_return found;
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(int(std::min<qint64>(kLookAgainMs, std::max<qint64>(1, deadline.remainingTime()))));
        co_await pause;
    }
}

QCoro::Task<std::optional<std::optional<Channel>>>
CreateChannelController::findCreatedChannel(qint64 userId, qint64 channelTypeId, QString name) {
    ChannelProvider *directory = Registry::global().findIfRegistered<ChannelProvider>();
    if (!directory)
        co_return std::nullopt;
    // The directory lists the channels a user can see, followed or not; its search finds the name.
    auto page = directory->getUnsubscribeAndSubscribeChannelsData(userId, channelTypeId, 1, name);
    const Fetched<Channel> channels = co_await std::move(page);
    if (!channels.ok())
        co_return std::nullopt;
    const QString topic = channelTopicOf(name);
    // A search can return other names too, so the name must match exactly. A record that carries a
    // topic must match on that as well; one without a topic is accepted on its name alone.
    for (const auto &channel : channels.value)
        if (channel && channel->channelId && channel->channelName == name &&
            channel->channelTopic.value_or(topic) == topic)
            co_return std::optional<Channel>(*channel);
    // Both types are spelled out to fill the outer optional and leave the inner one empty: read,
    // but not listed. A plain nullopt would mean that the directory could not be read.
    co_return std::optional<std::optional<Channel>>(std::optional<Channel>());
}

// The channel is taken by value, so the coroutine owns it across the wait. The creator follows
// directly, without waiting for approval, even when the channel asks that of others.
QCoro::Task<> CreateChannelController::onPressedNewSubscribe(Channel channel) {
    if (!channel.channelId)
        co_return;
    ChannelController *directory = Registry::global().findIfRegistered<ChannelController>();
    if (!directory)
        co_return;
    QPointer<ChannelController> directoryAlive(directory);
    // Followed first, then the lists reload: they show the new channel as followed from the start.
    auto follow = directory->addNewSubscribeChannel(*channel.channelId,
                                                    channel.channelTopic.value_or(QString()), false);
    co_await std::move(follow);
    if (!directoryAlive)
        co_return;
    // Both lists reload, as the channel's type is not looked at here.
    directory->publicDirectoryPages().refresh();
    directory->internalDirectoryPages().refresh();
    // The new topic is subscribed (on the live connection when there is one), then the followed
    // lists reload.
    directory->refreshNewSubscribeWebSocket();
    if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
        notifier->reloadFollowed();
}

QCoro::Task<bool> CreateChannelController::onPressedInviteNewUser() {
    const std::optional<qint64> userId = SignInController::signedInUserId();
    CreateChannelProvider *channels = provider();
    QList<qint64> ids;
    for (const auto &[id, chosen] : m_selectedUserIds)
        if (chosen)
            ids.append(id);
    // Nothing is sent without a channel, a chosen user, a sign-in and the service, or while
    // another request of this sheet is running.
    if (!m_inviteChannelId || ids.isEmpty() || !userId || !channels || isWorking())
        co_return false;
    QPointer<CreateChannelController> self(this);
    const Working working(this);
    auto request = channels->patchChannelAddNewInviteUser(*m_inviteChannelId, *userId, ids);
    const std::optional<Channel> channel = co_await std::move(request);
    // The signal and the flag need a living controller; the returned answer does not, so a waiting
    // caller still learns the result after the sheet has closed.
    if (channel && self) {
        m_invited = true;
        Q_EMIT invited();
    }
    co_return channel.has_value();
}

// A counter rather than a flag lets guards overlap: two of them take it through 1, 2, 1, 0, and
// the signal goes out only on leaving and on reaching zero.
CreateChannelController::Working::Working(CreateChannelController *c)
    : controller(c) {
    if (c->m_working++ == 0)
        Q_EMIT c->isWorkingChanged();
}

CreateChannelController::Working::~Working() {
    // The pointer is null when the controller was destroyed while the coroutine waited; the count
    // went with it.
    if (controller && --controller->m_working == 0)
        Q_EMIT controller->isWorkingChanged();
}

// Only entries set to true count, so a user chosen and then removed leaves nothing to lose. Text
// of spaces alone does not count, and invite mode ignores the form fields.
bool CreateChannelController::hasUnsavedInput() const {
    const auto chosen = [](const auto &entries) {
        return std::any_of(entries.cbegin(), entries.cend(), [](const auto &e) { return e.second; });
    };
    if (!m_isCreatingChannel)
        return chosen(m_selectedUserIds);
    return !m_nameText.trimmed().isEmpty() || !m_descText.trimmed().isEmpty() || chosen(m_selectedUserIds);
}

// Sets the two flags as opposites, which is what validForm asks for, and takes back an earlier
// type error at once.
void CreateChannelController::chooseType(bool isPublic) {
    m_public = isPublic;
    m_internal = !isPublic;
    m_validType = true;
    Q_EMIT formChanged();
}

QVariant CreateChannelController::hospcodeEntry(int index) const {
    const std::optional<bool> entry = entryOf(m_selectedHospcodes, index);
    return entry ? QVariant(*entry) : QVariant();
}

void CreateChannelController::setHospcode(int index, bool chosen) {
    setEntry(m_selectedHospcodes, index, chosen);
    // Choosing a facility clears the error at once; dropping the last one raises it only at the
    // next validForm.
    if (chosen && m_internal)
        m_validHospcode = true;
    Q_EMIT selectionChanged();
    Q_EMIT formChanged();
}

// Without an entry, absentCounts true gives false and absentCounts false gives true; an existing
// entry is flipped whatever absentCounts says.
void CreateChannelController::toggleHospcode(int index, bool absentCounts) {
    setHospcode(index, !entryOf(m_selectedHospcodes, index).value_or(absentCounts));
}

void CreateChannelController::filterRowShown(int index) {
    // A false entry also makes the list non-empty, so facilities the user has dropped are not
    // chosen again when rows are rebuilt.
    if (m_selectedHospcodes.isEmpty())
        setHospcode(index, true);
}

// Entries hold positions in the hospital list, so they mean nothing until it is loaded, and
// positions outside it are skipped. Entries (2, true), (1, false), (0, true) give the code at 2,
// then the code at 0.
QStringList CreateChannelController::chosenHospcodes() const {
    QStringList codes;
    if (!m_hospitalList)
        return codes;
    for (const auto &[index, chosen] : m_selectedHospcodes)
        if (chosen && index >= 0 && index < m_hospitalList->size())
            codes.append(m_hospitalList->at(index).hospcode.value_or(QString()));
    return codes;
}

void CreateChannelController::applyHospcodeFilter() {
    const QStringList codes = chosenHospcodes();
    // Replaces the filter that onInit took from the user; with nothing chosen it becomes empty and
    // does not fall back to the user's own codes.
    m_hospcodeFilter = codes.join(QLatin1Char(','));
    qCInfo(lcCreateChannel).noquote() << QStringLiteral("length: %1").arg(codes.size());
    qCInfo(lcCreateChannel).noquote() << QStringLiteral("list selected: ") + m_hospcodeFilter;
    m_invitePages->refresh();
}

int CreateChannelController::countSelectedHospcode() const {
    return int(std::count_if(m_selectedHospcodes.cbegin(), m_selectedHospcodes.cend(),
                             [](const auto &e) { return e.second; }));
}

bool CreateChannelController::isUserSelected(qint64 googleUserId) const {
    return entryOf(m_selectedUserIds, googleUserId).value_or(false);
}

void CreateChannelController::setUserSelected(const QVariantMap &user, bool chosen) {
    GoogleUser record;
    // A row that cannot be read as a user is logged and left out, so the exception does not reach
    // the calling view.
    try {
        record = GoogleUser::fromJson(QJsonObject::fromVariantMap(user));
    } catch (const RecordError &e) {
        qCWarning(lcCreateChannel).noquote() << "A user row cannot be chosen:" << e.message();
        return;
    }
    if (!record.googleUserId)
        return;
    // The ids feed the requests and the records feed the view, so both lists change together.
    // Removing before appending prevents duplicates and moves a user chosen again to the end of
    // the records, while the id keeps its first place.
    setEntry(m_selectedUserIds, *record.googleUserId, chosen);
    m_selectedUsers.removeIf([&](const GoogleUser &u) { return u.googleUserId == record.googleUserId; });
    if (chosen)
        m_selectedUsers.append(record);
    Q_EMIT selectionChanged();
}

void CreateChannelController::removeSelectedUser(qint64 googleUserId) {
    m_selectedUsers.removeIf([&](const GoogleUser &u) { return u.googleUserId == googleUserId; });
    setEntry(m_selectedUserIds, googleUserId, false);
    Q_EMIT selectionChanged();
}

void CreateChannelController::setIsCreating(bool creating) {
    if (m_isCreating == creating)
        return;
    m_isCreating = creating;
    Q_EMIT isCreatingChanged();
}

// Changes the shown name only; the check and the creation use m_nameText.
void CreateChannelController::setChannelName(const QString &name) {
    if (m_channelName == name)
        return;
    m_channelName = name;
    Q_EMIT formChanged();
}

void CreateChannelController::setNameText(const QString &text) {
    m_nameText = text;
    m_channelName = text;
    m_validName = isUsableChannelName(text);
    Q_EMIT formChanged();
}

void CreateChannelController::setDescText(const QString &text) {
    m_descText = text;
    m_validDesc = !text.trimmed().isEmpty();
    Q_EMIT formChanged();
}

// Stores the text without reloading; the list follows through onSearchBox.
void CreateChannelController::setInviteSearchText(const QString &text) {
    if (m_inviteSearchText == text)
        return;
    m_inviteSearchText = text;
    Q_EMIT formChanged();
}

void CreateChannelController::setActiveStep(int step) {
    // Steps outside 1 and 2 are ignored: onPageChanged(2) asks for step 3 and changes nothing.
    if (m_activeStep == step || step < 1 || step > 2)
        return;
    m_activeStep = step;
    Q_EMIT activeStepChanged();
}

void CreateChannelController::setCheckboxReqAprvJoinValue(bool value) {
    if (m_reqApprove == value)
        return;
    m_reqApprove = value;
    Q_EMIT formChanged();
}

// An invalid value means that no list is there, still loading or failed; an empty list means that
// the user has no facilities.
QVariant CreateChannelController::hospitalListValue() const {
    if (!m_hospitalList)
        return {};
    QVariantList out;
    for (const Hospcode &h : *m_hospitalList)
        out.append(h.toJson().toVariantMap());
    return out;
}

QVariantList CreateChannelController::selectedUsersValue() const {
    QVariantList out;
    for (const GoogleUser &u : m_selectedUsers)
        out.append(u.toJson().toVariantMap());
    return out;
}
