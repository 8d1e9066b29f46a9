#pragma once

#include "core/export.h"
#include "data/alert_box_hive.h"

#include <QAbstractListModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

/// @brief What a row of the inbox shows of one alert beyond its kind, read from its payload.
///
/// Names and titles come from other people: `text` is the plain sentence, `styledText` the same
/// sentence for a styled label with only its bold part as markup (every outside text escaped).
struct APP_EXPORT AlertRowDetails {
    QString text;
    QString styledText;
    QString avatarSeed; ///< empty for a new-post summary: its avatar is its channel's
                        ///< (AlertListModel::avatarSeed)
    bool personAvatar = false;
    QString channelName;
    std::optional<qint64> channelId;
    std::optional<qint64> channelTypeId;
    std::optional<bool> isSubscribed; ///< invitations: joined (true), declined (false), neither
    bool isReqApprove = false;        ///< invitations: the channel needs its creator's approval
};

/// @brief One row of the inbox: its alert, its kind, and what it shows, read when first asked for.
///
/// The kind is decided when the row is made (it says whether the row shows at all); the payload is
/// only checked then. The rest is read from the payload at the first details(): a list draws a few
/// rows of an inbox of thousands.
struct APP_EXPORT AlertRow {
    AlertBoxHive record;
    /// The row kind ("invite", "request", "approve", "reject", "removeMember", "removeChannel",
    /// "newFeed"); empty when the alert shows no row (unknown type, no payload, a payload of the
    /// wrong shape, a new-notice summary with nothing unread).
    QString kind;

    /// What the row shows, read at the first call and kept; empty for a row that shows nothing. Not
    /// for two threads at once (the first call fills it in).
    [[nodiscard]] const AlertRowDetails &details() const;
    /// The Thai date of the alert, "-" without one (made when a row shows: local time costs).
    [[nodiscard]] QString dateText() const;

    /// The row of @p record, its kind decided; a payload of the wrong shape is logged once here and
    /// shows no row.
    [[nodiscard]] static AlertRow describe(AlertBoxHive record);

private:
    mutable std::shared_ptr<const AlertRowDetails> m_details;
};

/// Newest first: dated records by their time, later first, then every undated one; records of the
/// same time (or both undated) in key order. A strict weak order, so sorting with it is defined and
/// the order of a list never depends on how it was built.
APP_EXPORT bool newerFirst(const AlertBoxHive &a, const AlertBoxHive &b);

/// @brief The alerts of the inbox, newest first, changed one record at a time.
class APP_EXPORT AlertListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the alert controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// The rows that show something (a new-post record whose channel has no unread notice shows
    /// nothing): the inbox's empty state follows this, not count.
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownCountChanged)
public:
    enum Role {
        AlertIdRole = Qt::UserRole + 1,
        AlertTypeRole,
        KindRole,
        TextRole,
        StyledTextRole,
        DateTextRole,
        IsReadRole,
        IsAcceptedRole, ///< null, true or false
        IsSubscribedRole,
        IsReqApproveRole,
        AvatarSeedRole,
        PersonAvatarRole,
        ChannelNameRole,
        UnreadCountRole,
        BusyRole, ///< an action of this row is running
    };
    Q_ENUM(Role)

    explicit AlertListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// Replaces every row with @p records (sorted here).
    void reset(QList<AlertBoxHive> records);
    /// Applies one stored record: it enters, moves, changes in place or (when @p keep is false)
    /// leaves, as its key and time say.
    void apply(const AlertBoxHive &record, bool keep);
    /// Every row is read.
    void markAllRead();
    void setBusy(const QString &alertId, bool busy);
    [[nodiscard]] bool isBusy(const QString &alertId) const { return m_busy.contains(alertId); }

    [[nodiscard]] const QList<AlertRow> &rows() const { return m_rows; }
    /// The name of a followed channel by its id (empty when it is not known).
    using ChannelNames = std::function<QString(qint64)>;
    /// Where the new-post rows find their channel's name (for its avatar).
    void setChannelNames(ChannelNames names) { m_channelNames = std::move(names); }
    /// The seed of @p row's avatar. A new-post summary's is its channel's name, as followed now:
    /// never made from a notice's title, which would go out to the avatar service.
    [[nodiscard]] QString avatarSeed(const AlertRow &row) const;
    [[nodiscard]] int shownCount() const { return m_shown; }
    [[nodiscard]] int indexOf(const QString &alertId) const;
    [[nodiscard]] const AlertRow *row(const QString &alertId) const;

Q_SIGNALS:
    void countChanged();
    void shownCountChanged();

private:
    void setShown(int shown);

    QList<AlertRow> m_rows;
    int m_shown = 0;
    ChannelNames m_channelNames;
    QSet<QString> m_busy;
};

/// @brief The rows of an AlertListModel that show something, in its order: what the inbox's list draws.
///
/// A row that shows nothing would be a row of no height, and a list fills its view by building rows
/// until their heights cover it: a run of empty rows would be built all at once.
class APP_EXPORT ShownAlertsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the alert controller")
public:
    explicit ShownAlertsModel(AlertListModel *rows, QObject *parent = nullptr);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    AlertListModel *m_rows;
};
