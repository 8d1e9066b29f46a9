/*
 * Turns stored alert records into inbox rows, keeps them newest first and feeds them to a list
 * view. A record first gets a kind from its type and a check of its payload; the sentence, avatar
 * seed and channel are read from that payload only when a view asks for a role that needs them. A
 * full load sorts all records at once, while a single stored record is placed by comparing
 * neighbours or by binary search, so both paths must order rows alike. An empty kind means the row
 * stays in the model but is neither counted as shown nor let through by the filtering proxy.
 */
#include "alert_list_model.h"

#include "core/json_fields.h"
#include "core/thai_date.h"
#include "data/alert_admin_remove_channel_member_model.h"
#include "data/alert_admin_remove_channel_model.h"
#include "data/alert_invite_join_channel_model.h"
#include "data/alert_new_feed_channel_model.h"
#include "data/alert_request_join_channel_model.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAlertRows, "ALERT INBOX")

namespace {

// Escapes before adding the tags, so markup inside a channel name is displayed as text: "A<B"
// becomes "<b>A&lt;B</b>".
QString bold(const QString &outside) {
    return QStringLiteral("<b>") + outside.toHtmlEscaped() + QStringLiteral("</b>");
}

/// Fills the row's sentence: @p before, the bold channel name, then @p after and @p name.
void sentence(AlertRowDetails &row, const QString &before, const QString &boldPart, const QString &after = {},
              const QString &name = {}) {
    // The plain form keeps the names as they came; only the styled form is escaped. Callers put
    // the separating space into the bold part, so both forms have the same spacing.
    row.text = before + boldPart + after + name;
    row.styledText = before.toHtmlEscaped() + bold(boldPart) + after.toHtmlEscaped() + name.toHtmlEscaped();
}

QString orEmpty(const std::optional<QString> &text) {
    return text.value_or(QString());
}

// These three types share one payload shape, so kindOf and readDetails both branch on this test
// before telling them apart.
bool isJoinAnswer(const QString &type) {
    return type == QLatin1String("REQUEST_JOIN_CHANNEL") || type == QLatin1String("APPROVE_JOIN_CHANNEL") ||
           type == QLatin1String("REJECT_JOIN_CHANNEL");
}

/// The kind of @p record's row when its payload has the shape of its type (see AlertRow::kind);
/// throws the RecordError of a payload of the wrong shape.
QString kindOf(const AlertBoxHive &record) {
    // An empty kind here is what lets readDetails dereference the payload without a test of its
    // own: it runs only for rows with a kind.
    if (!record.data)
        return {};
    const QJsonObject &data = *record.data;
    const QString &type = record.alertType;
    if (type == QLatin1String("INVITE_JOIN_CHANNEL")) {
        // The check throws before a kind is returned, so a non-empty kind means the payload passed
        // the check for its type. The other branches keep the same order.
        recordCheckJson<AlertInviteJoinChannel>(data);
        return QStringLiteral("invite");
    }
    if (isJoinAnswer(type)) {
        recordCheckJson<AlertRequestJoinChannel>(data);
        if (type == QLatin1String("REQUEST_JOIN_CHANNEL"))
            return QStringLiteral("request");
        return type == QLatin1String("APPROVE_JOIN_CHANNEL") ? QStringLiteral("approve")
                                                             : QStringLiteral("reject");
    }
    if (type == QLatin1String("ADMIN_REMOVE_CHANNEL_MEMBER")) {
        recordCheckJson<AlertAdminRemoveChannelMember>(data);
        return QStringLiteral("removeMember");
    }
    if (type == QLatin1String("ADMIN_REMOVE_CHANNEL")) {
        recordCheckJson<AlertAdminRemoveChannel>(data);
        return QStringLiteral("removeChannel");
    }
    if (type == QLatin1String("NEW_FEED")) {
        // The payload is checked even when nothing is unread, so a malformed one is still
        // reported. A missing count is taken as 0: null and 0 give no kind, 3 gives "newFeed".
        recordCheckJson<AlertNewFeedChannel>(data);
        // Only while the channel has notices not read.
        return record.unreadCount.value_or(0) != 0 ? QStringLiteral("newFeed") : QString();
    }
    // An unknown type is not an error: it gives a row without a kind and logs nothing.
    return {};
}

/// What a row of @p kind shows of @p record, whose payload has the shape of its type.
AlertRowDetails readDetails(const AlertBoxHive &record, const QString &kind) {
    AlertRowDetails row;
    const QJsonObject &data = *record.data;
    if (kind == QLatin1String("invite")) {
        const auto p = AlertInviteJoinChannel::fromJson(data);
        row.channelName = orEmpty(p.channelName);
        sentence(row, QStringLiteral("คุณได้รับคำเชิญเข้ากลุ่ม"), QLatin1Char(' ') + row.channelName,
                 QStringLiteral(" จาก คุณ"), orEmpty(p.inviterNameTH));
        row.avatarSeed = row.channelName;
        row.channelId = p.channelId;
        row.channelTypeId = p.channelTypeId;
        // Stays optional, since no value means the invitation is still unanswered, which differs
        // from false. The approval flag below has no such third state and falls back to false.
        row.isSubscribed = p.isSubscribed;
        row.isReqApprove = p.isReqApprove.value_or(false);
    } else if (isJoinAnswer(record.alertType)) {
        const auto p = AlertRequestJoinChannel::fromJson(data);
        row.channelName = orEmpty(p.channelName);
        row.channelId = p.channelId;
        row.channelTypeId = p.channelTypeId;
        row.avatarSeed = row.channelName;
        if (kind == QLatin1String("request")) {
            row.personAvatar = true;
            // Replaces the channel name set above: a request shows the person who asks, seeded by
            // the English name, while the sentence uses the Thai one.
            row.avatarSeed = orEmpty(p.requesterNameEn);
            const QString before =
                QStringLiteral("คุณ") + orEmpty(p.requesterNameTh) + QStringLiteral(" ขอเข้าร่วมกลุ่ม");
            sentence(row, before, QLatin1Char(' ') + row.channelName);
        } else if (kind == QLatin1String("approve")) {
            sentence(row, QStringLiteral("คุณได้รับการอนุมัติคำขอเข้าร่วมกลุ่ม"), QLatin1Char(' ') + row.channelName);
        } else {
            sentence(row, QStringLiteral("คุณได้รับการปฏิเสธคำขอเข้าร่วมกลุ่ม"), QLatin1Char(' ') + row.channelName);
        }
    } else if (kind == QLatin1String("removeMember")) {
        const auto p = AlertAdminRemoveChannelMember::fromJson(data);
        row.channelName = orEmpty(p.channelName);
        row.personAvatar = true;
        row.avatarSeed = orEmpty(p.adminNameEn);
        sentence(row, QStringLiteral("คุณถูกลบออกจากกลุ่ม"), QLatin1Char(' ') + row.channelName,
                 QStringLiteral(" โดยคุณ"), orEmpty(p.adminNameTh));
    } else if (kind == QLatin1String("removeChannel")) {
        const auto p = AlertAdminRemoveChannel::fromJson(data);
        row.channelName = orEmpty(p.channelName);
        row.avatarSeed = row.channelName;
        sentence(row, QStringLiteral("ปิดการใช้งานกลุ่ม"), QLatin1Char(' ') + row.channelName,
                 QStringLiteral(" โดยคุณ"), orEmpty(p.adminNameTh));
    } else if (kind == QLatin1String("newFeed")) {
        const auto p = AlertNewFeedChannel::fromJson(data);
        row.channelId = p.channelId;
        row.channelTypeId = p.channelTypeId;
        row.channelName = orEmpty(p.title);
        // The count is filled in before the title is appended, so a "%1" inside a title is left
        // alone. Dereferencing the count relies on kindOf giving "newFeed" only for a count that
        // is present and not 0.
        row.text =
            QStringLiteral("โพสต์ใหม่ยังไม่ได้อ่าน %1 รายการ จากลุ่ม ").arg(*record.unreadCount) + row.channelName;
        row.styledText = row.text.toHtmlEscaped();
    }
    return row;
}

} // namespace

// The record is moved into the row before its kind is decided, so a throw from kindOf leaves a
// complete row whose kind is still empty, and the warning can name its id.
AlertRow AlertRow::describe(AlertBoxHive record) {
    AlertRow row;
    row.record = std::move(record);
    try {
        row.kind = kindOf(row.record);
    } catch (const RecordError &error) {
        qCWarning(lcAlertRows).noquote()
            << QStringLiteral("The alert %1 has a payload of the wrong shape (%2); "
                              "it shows no row")
                   .arg(row.record.id, QString::fromUtf8(error.what()));
    }
    return row;
}

// Copies of a row made after the first call share the same details through the pointer; a copy
// made earlier reads the payload for itself.
const AlertRowDetails &AlertRow::details() const {
    if (!m_details) {
        if (kind.isEmpty()) {
            // One empty object serves every row without a kind, so these rows allocate nothing of
            // their own.
            static const auto none = std::make_shared<const AlertRowDetails>();
            m_details = none;
        } else {
            try {
                m_details = std::make_shared<const AlertRowDetails>(readDetails(record, kind));
            } catch (const RecordError &error) { // checked when the kind was decided: not expected
                qCWarning(lcAlertRows).noquote() << QStringLiteral("The alert %1 cannot be shown (%2)")
                                                        .arg(record.id, QString::fromUtf8(error.what()));
                // Storing an empty result keeps later role reads from parsing again and repeating
                // the warning.
                m_details = std::make_shared<const AlertRowDetails>();
            }
        }
    }
    return *m_details;
}

QString AlertRow::dateText() const {
    const QString text = record.createdAt ? formatThaiDate(record.createdAt->dateTime()) : QString();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The id settles equal times and undated pairs, so two records with different ids never tie. With
// times 300, none and 500 the order is 500, 300, none.
bool newerFirst(const AlertBoxHive &a, const AlertBoxHive &b) {
    if (a.createdAt && b.createdAt && *a.createdAt != *b.createdAt)
        return *a.createdAt > *b.createdAt;
    if (a.createdAt.has_value() != b.createdAt.has_value())
        return a.createdAt.has_value(); // the dated one first
    return a.id < b.id;
}

AlertListModel::AlertListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int AlertListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

namespace {
QVariant optional(const std::optional<bool> &v) {
    // No value becomes an invalid QVariant, so a delegate can tell "not answered" from false.
    return v ? QVariant(*v) : QVariant();
}
} // namespace

QVariant AlertListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AlertRow &r = m_rows[index.row()];
    switch (role) {
    case AlertIdRole:
        return r.record.id;
    case AlertTypeRole:
        return r.record.alertType;
    case KindRole:
        return r.kind;
    // Roles that go through details() parse the payload on first use; id, type, kind, date, read
    // state, unread count and busy do not.
    case TextRole:
        return r.details().text;
    case StyledTextRole:
        return r.details().styledText;
    case DateTextRole:
        return r.dateText();
    case IsReadRole:
        return r.record.isRead;
    case IsAcceptedRole:
        return optional(r.record.isAccepted);
    case IsSubscribedRole:
        return optional(r.details().isSubscribed);
    case IsReqApproveRole:
        return r.details().isReqApprove;
    case AvatarSeedRole:
        return avatarSeed(r);
    case PersonAvatarRole:
        return r.details().personAvatar;
    case ChannelNameRole:
        return r.details().channelName;
    case UnreadCountRole:
        return r.record.unreadCount ? QVariant(*r.record.unreadCount) : QVariant();
    case BusyRole:
        return m_busy.contains(r.record.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> AlertListModel::roleNames() const {
    return {{AlertIdRole, "alertId"},
            {AlertTypeRole, "alertType"},
            {KindRole, "kind"},
            {TextRole, "text"},
            {StyledTextRole, "styledText"},
            {DateTextRole, "dateText"},
            {IsReadRole, "isRead"},
            {IsAcceptedRole, "isAccepted"},
            {IsSubscribedRole, "isSubscribed"},
            {IsReqApproveRole, "isReqApprove"},
            {AvatarSeedRole, "avatarSeed"},
            {PersonAvatarRole, "personAvatar"},
            {ChannelNameRole, "channelName"},
            {UnreadCountRole, "unreadCount"},
            {BusyRole, "busy"}};
}

namespace {
/// The rows of @p records newest first (as newerFirst orders them), sorted by keys read once:
/// comparing the dates themselves converts both on every comparison. Each row takes its record.
QList<AlertRow> rowsNewestFirst(QList<AlertBoxHive> records) {
    // The index points back into the unsorted records. An undated key carries 0 as its time, which
    // is never compared because the dated flag is tested first.
    struct Key {
        bool dated;
        qint64 msecs;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto &created = records[i].createdAt;
        keys.push_back({created.has_value(), created ? created->dateTime().toMSecsSinceEpoch() : 0, i});
    }
    // Must give the same order as newerFirst, because apply later searches and inserts into this
    // list by that function. Ids are read from the records during the sort, so the records may be
    // moved out only after it.
    std::sort(keys.begin(), keys.end(), [&records](const Key &a, const Key &b) {
        if (a.dated && b.dated && a.msecs != b.msecs)
            return a.msecs > b.msecs;
        if (a.dated != b.dated)
            return a.dated; // the dated one first
        return records[a.index].id < records[b.index].id;
    });
    QList<AlertRow> rows;
    rows.reserve(records.size());
    for (const Key &key : keys)
        rows.append(AlertRow::describe(std::move(records[key.index])));
    return rows;
}

} // namespace

void AlertListModel::reset(QList<AlertBoxHive> records) {
    // Rows are described and counted before the reset begins, so views are held in the reset state
    // only for the swap. Busy marks are kept by id and survive it.
    QList<AlertRow> rows = rowsNewestFirst(std::move(records));
    const qsizetype before = m_rows.size();
    int shown = 0;
    for (const AlertRow &row : rows)
        shown += row.kind.isEmpty() ? 0 : 1;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    setShown(shown);
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

QString AlertListModel::avatarSeed(const AlertRow &row) const {
    if (row.record.alertType != QLatin1String("NEW_FEED"))
        return row.details().avatarSeed;
    // A row without a kind has empty details and so no channel id, which gives an empty seed. The
    // name is looked up at each call rather than cached, so a renamed channel is picked up the
    // next time the role is read.
    const std::optional<qint64> channelId = row.details().channelId;
    return m_channelNames && channelId ? m_channelNames(*channelId) : QString();
}

int AlertListModel::indexOf(const QString &alertId) const {
    // A linear scan, since rows are ordered by time and not by id.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record.id == alertId)
            return i;
    return -1;
}

// The pointer leads into the row list, so use it before the next change to the model and do not
// keep it.
const AlertRow *AlertListModel::row(const QString &alertId) const {
    const int i = indexOf(alertId);
    return i < 0 ? nullptr : &m_rows[i];
}

void AlertListModel::setShown(int shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownCountChanged();
}

void AlertListModel::apply(const AlertBoxHive &record, bool keep) {
    const int old = indexOf(record.id);
    // Takes away what the old row counted, then adds what the new one counts. With 5 shown, a
    // "newFeed" row whose unread count drops to 0 gives 5 - 1 + 0 = 4.
    int shown = m_shown - (old >= 0 && !m_rows[old].kind.isEmpty() ? 1 : 0);
    const AlertRow described = AlertRow::describe(record);
    if (keep)
        shown += described.kind.isEmpty() ? 0 : 1;
    // Runs on every return path, after the rows have changed, so listeners of the shown count see
    // the new list. The value is captured here and must be final by this line.
    const auto settle = qScopeGuard([this, shown] { setShown(shown); });
    if (old >= 0) {
        // The row may stay if it still sorts between its neighbours. In 300, 200, 100 the middle
        // one can become 250 in place, but 350 has to move.
        const bool fits = keep && (old == 0 || !newerFirst(record, m_rows[old - 1].record)) &&
                          (old + 1 == m_rows.size() || !newerFirst(m_rows[old + 1].record, record));
        if (fits) { // same place: the row changes in place
            m_rows[old] = described;
            // No roles are named because any of them may differ. The new row also starts without
            // cached details, so the changed payload is read afresh.
            Q_EMIT dataChanged(index(old), index(old));
            return;
        }
        // A move is a removal followed by an insertion. The old row goes first so that the
        // position found below is counted without it.
        beginRemoveRows({}, old, old);
        m_rows.removeAt(old);
        endRemoveRows();
        if (!keep) {
            Q_EMIT countChanged();
            return;
        }
    } else if (!keep) {
        return;
    }
    // Finds the first row that the record comes before: a record of time 200 in 300, 100 lands at
    // position 1. This needs the list to be sorted already.
    const auto at = std::upper_bound(
        m_rows.cbegin(), m_rows.cend(), record,
        [](const AlertBoxHive &r, const AlertRow &row) { return newerFirst(r, row.record); });
    const int position = int(at - m_rows.cbegin());
    beginInsertRows({}, position, position);
    m_rows.insert(position, described);
    endInsertRows();
    // A moved row leaves the count as it was, so only a new one is announced.
    if (old < 0)
        Q_EMIT countChanged();
}

void AlertListModel::markAllRead() {
    int first = -1;
    int last = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].record.isRead)
            continue;
        // Changed in place without describing the row again: neither the kind nor the cached
        // details depend on the read flag.
        m_rows[i].record.isRead = true;
        first = first < 0 ? i : first;
        last = i;
    }
    // One signal spans the first to the last changed row: if rows 1 and 4 were unread, it covers 1
    // to 4, including read rows between them. Nothing is sent when all were read.
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last), {IsReadRole});
}

void AlertListModel::setBusy(const QString &alertId, bool busy) {
    if (busy ? m_busy.contains(alertId) : !m_busy.contains(alertId))
        return;
    if (busy)
        m_busy.insert(alertId);
    else
        m_busy.remove(alertId);
    // The mark is kept even when no row has this id; a row that enters later with it shows as
    // busy.
    if (const int i = indexOf(alertId); i >= 0)
        Q_EMIT dataChanged(index(i), index(i), {BusyRole});
}

ShownAlertsModel::ShownAlertsModel(AlertListModel *rows, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_rows(rows) {
    // The row pointer is set before the source model is attached, since the filter reads rows
    // through that pointer and not through the source model's roles.
    setSourceModel(rows);
}

// Looks at the kind directly, so filtering a long inbox parses no payload. The kind can change
// when a record is applied in place, and the full change signal sent then makes the proxy test the
// row again.
bool ShownAlertsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    return !sourceParent.isValid() && sourceRow < m_rows->rows().size() &&
           !m_rows->rows().at(sourceRow).kind.isEmpty();
}
