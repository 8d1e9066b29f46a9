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
#include <QThread>

#include <algorithm>
#include <future>
#include <system_error>

Q_LOGGING_CATEGORY(lcAlertRows, "ALERT INBOX")

namespace {

QString bold(const QString &outside) {
    return QStringLiteral("<b>") + outside.toHtmlEscaped() + QStringLiteral("</b>");
}

/// Fills the row's sentence: @p before, the bold channel name, then @p after and @p name.
void sentence(AlertRow &row, const QString &before, const QString &boldPart, const QString &after = {},
              const QString &name = {}) {
    row.text = before + boldPart + after + name;
    row.styledText = before.toHtmlEscaped() + bold(boldPart) + after.toHtmlEscaped() + name.toHtmlEscaped();
}

QString orEmpty(const std::optional<QString> &text) {
    return text.value_or(QString());
}

} // namespace

AlertRow AlertRow::describe(const AlertBoxHive &record, const ChannelNames &channelNames) {
    AlertRow row;
    row.record = record;
    if (!record.data)
        return row;
    const QJsonObject &data = *record.data;
    const QString &type = record.alertType;
    try {
        if (type == QLatin1String("INVITE_JOIN_CHANNEL")) {
            const auto p = AlertInviteJoinChannel::fromJson(data);
            row.kind = QStringLiteral("invite");
            row.channelName = orEmpty(p.channelName);
            sentence(row, QStringLiteral("คุณได้รับคำเชิญเข้ากลุ่ม"), QLatin1Char(' ') + row.channelName,
                     QStringLiteral(" จาก คุณ"), orEmpty(p.inviterNameTH));
            row.avatarSeed = row.channelName;
            row.channelId = p.channelId;
            row.channelTypeId = p.channelTypeId;
            row.isSubscribed = p.isSubscribed;
            row.isReqApprove = p.isReqApprove.value_or(false);
        } else if (type == QLatin1String("REQUEST_JOIN_CHANNEL") ||
                   type == QLatin1String("APPROVE_JOIN_CHANNEL") ||
                   type == QLatin1String("REJECT_JOIN_CHANNEL")) {
            const auto p = AlertRequestJoinChannel::fromJson(data);
            row.channelName = orEmpty(p.channelName);
            row.channelId = p.channelId;
            row.channelTypeId = p.channelTypeId;
            row.avatarSeed = row.channelName;
            if (type == QLatin1String("REQUEST_JOIN_CHANNEL")) {
                row.kind = QStringLiteral("request");
                row.personAvatar = true;
                row.avatarSeed = orEmpty(p.requesterNameEn);
                const QString before =
                    QStringLiteral("คุณ") + orEmpty(p.requesterNameTh) + QStringLiteral(" ขอเข้าร่วมกลุ่ม");
                sentence(row, before, QLatin1Char(' ') + row.channelName);
            } else if (type == QLatin1String("APPROVE_JOIN_CHANNEL")) {
                row.kind = QStringLiteral("approve");
                sentence(row, QStringLiteral("คุณได้รับการอนุมัติคำขอเข้าร่วมกลุ่ม"),
                         QLatin1Char(' ') + row.channelName);
            } else {
                row.kind = QStringLiteral("reject");
                sentence(row, QStringLiteral("คุณได้รับการปฏิเสธคำขอเข้าร่วมกลุ่ม"),
                         QLatin1Char(' ') + row.channelName);
            }
        } else if (type == QLatin1String("ADMIN_REMOVE_CHANNEL_MEMBER")) {
            const auto p = AlertAdminRemoveChannelMember::fromJson(data);
            row.kind = QStringLiteral("removeMember");
            row.channelName = orEmpty(p.channelName);
            row.personAvatar = true;
            row.avatarSeed = orEmpty(p.adminNameEn);
            sentence(row, QStringLiteral("คุณถูกลบออกจากกลุ่ม"), QLatin1Char(' ') + row.channelName,
                     QStringLiteral(" โดยคุณ"), orEmpty(p.adminNameTh));
        } else if (type == QLatin1String("ADMIN_REMOVE_CHANNEL")) {
            const auto p = AlertAdminRemoveChannel::fromJson(data);
            row.kind = QStringLiteral("removeChannel");
            row.channelName = orEmpty(p.channelName);
            row.avatarSeed = row.channelName;
            sentence(row, QStringLiteral("ปิดการใช้งานกลุ่ม"), QLatin1Char(' ') + row.channelName,
                     QStringLiteral(" โดยคุณ"), orEmpty(p.adminNameTh));
        } else if (type == QLatin1String("NEW_FEED")) {
            const auto p = AlertNewFeedChannel::fromJson(data);
            row.channelId = p.channelId;
            row.channelTypeId = p.channelTypeId;
            row.channelName = orEmpty(p.title);
            row.avatarSeed = channelNames && p.channelId ? channelNames(*p.channelId) : QString();
            // Only while the channel has notices not read.
            if (record.unreadCount.value_or(0) != 0) {
                row.kind = QStringLiteral("newFeed");
                row.text = QStringLiteral("โพสต์ใหม่ยังไม่ได้อ่าน %1 รายการ จากลุ่ม ").arg(*record.unreadCount) +
                           row.channelName;
                row.styledText = row.text.toHtmlEscaped();
            }
        }
    } catch (const RecordError &error) {
        qCWarning(lcAlertRows).noquote()
            << QStringLiteral("The alert %1 has a payload of the wrong shape (%2); "
                              "it shows no row")
                   .arg(record.id, QString::fromUtf8(error.what()));
        AlertRow none;
        none.record = record;
        return none;
    }
    return row;
}

QString AlertRow::dateText() const {
    const QString text = record.createdAt ? formatThaiDate(record.createdAt->dateTime()) : QString();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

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
    return parent.isValid() ? 0 : int(m_rows.size());
}

namespace {
QVariant optional(const std::optional<bool> &v) {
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
    case TextRole:
        return r.text;
    case StyledTextRole:
        return r.styledText;
    case DateTextRole:
        return r.dateText();
    case IsReadRole:
        return r.record.isRead;
    case IsAcceptedRole:
        return optional(r.record.isAccepted);
    case IsSubscribedRole:
        return optional(r.isSubscribed);
    case IsReqApproveRole:
        return r.isReqApprove;
    case AvatarSeedRole:
        return r.avatarSeed;
    case PersonAvatarRole:
        return r.personAvatar;
    case ChannelNameRole:
        return r.channelName;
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
/// The records newest first (as newerFirst orders them), sorted by keys read once: comparing the
/// dates themselves converts both on every comparison.
QList<AlertBoxHive> newestFirst(QList<AlertBoxHive> records) {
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
    std::sort(keys.begin(), keys.end(), [&records](const Key &a, const Key &b) {
        if (a.dated && b.dated && a.msecs != b.msecs)
            return a.msecs > b.msecs;
        if (a.dated != b.dated)
            return a.dated; // the dated one first
        return records[a.index].id < records[b.index].id;
    });
    QList<AlertBoxHive> sorted;
    sorted.reserve(records.size());
    for (const Key &key : keys)
        sorted.append(std::move(records[key.index]));
    return sorted;
}

/// The rows of @p records, in their order. A large inbox is described on several threads (a row
/// depends on its record alone); the summaries' channel names are the caller's, read on this thread.
QList<AlertRow> describeAll(const QList<AlertBoxHive> &records, const AlertRow::ChannelNames &channelNames) {
    QList<AlertRow> rows(records.size());
    AlertRow *out = rows.data(); // detached once, before the threads write their own rows
    constexpr qsizetype kRowsPerThread = 1000;
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(QThread::idealThreadCount(), records.size() / kRowsPerThread), 1, 8);
    const auto describeRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            out[i] = AlertRow::describe(records.at(i));
    };
    if (threads == 1) {
        describeRange(0, records.size());
    } else {
        std::vector<std::future<void>> parts;
        const qsizetype step = (records.size() + threads - 1) / threads;
        for (qsizetype from = step; from < records.size(); from += step) {
            const qsizetype to = std::min(records.size(), from + step);
            try {
                parts.push_back(std::async(std::launch::async, describeRange, from, to));
            } catch (const std::system_error &) {
                describeRange(from, to); // no thread to be had: this one does that part too
            }
        }
        describeRange(0, std::min(records.size(), step));
        for (auto &part : parts)
            part.get();
    }
    if (channelNames)
        for (AlertRow &row : rows)
            if (row.record.alertType == QLatin1String("NEW_FEED") && row.channelId)
                row.avatarSeed = channelNames(*row.channelId);
    return rows;
}
} // namespace

void AlertListModel::reset(QList<AlertBoxHive> records) {
    QList<AlertRow> rows = describeAll(newestFirst(std::move(records)), m_channelNames);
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

int AlertListModel::indexOf(const QString &alertId) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].record.id == alertId)
            return i;
    return -1;
}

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
    int shown = m_shown - (old >= 0 && !m_rows[old].kind.isEmpty() ? 1 : 0);
    const AlertRow described = AlertRow::describe(record, m_channelNames);
    if (keep)
        shown += described.kind.isEmpty() ? 0 : 1;
    const auto settle = qScopeGuard([this, shown] { setShown(shown); });
    if (old >= 0) {
        const bool fits = keep && (old == 0 || !newerFirst(record, m_rows[old - 1].record)) &&
                          (old + 1 == m_rows.size() || !newerFirst(m_rows[old + 1].record, record));
        if (fits) { // same place: the row changes in place
            m_rows[old] = described;
            Q_EMIT dataChanged(index(old), index(old));
            return;
        }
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
    const auto at = std::upper_bound(
        m_rows.cbegin(), m_rows.cend(), record,
        [](const AlertBoxHive &r, const AlertRow &row) { return newerFirst(r, row.record); });
    const int position = int(at - m_rows.cbegin());
    beginInsertRows({}, position, position);
    m_rows.insert(position, described);
    endInsertRows();
    if (old < 0)
        Q_EMIT countChanged();
}

void AlertListModel::markAllRead() {
    int first = -1;
    int last = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].record.isRead)
            continue;
        m_rows[i].record.isRead = true;
        first = first < 0 ? i : first;
        last = i;
    }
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
    if (const int i = indexOf(alertId); i >= 0)
        Q_EMIT dataChanged(index(i), index(i), {BusyRole});
}

ShownAlertsModel::ShownAlertsModel(AlertListModel *rows, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_rows(rows) {
    setSourceModel(rows);
}

bool ShownAlertsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    return !sourceParent.isValid() && sourceRow < m_rows->rows().size() &&
           !m_rows->rows().at(sourceRow).kind.isEmpty();
}
