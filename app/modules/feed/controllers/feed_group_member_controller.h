#pragma once

#include "core/controller.h"

#include "core/paged_list_model.h"
#include "data/google_user_model.h"
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

#include <optional>

/// @brief The member sheet of a channel: its members paged by 100 with a search, and the creator's
/// removal of a member.
///
/// The sheet belongs to the channel that was open when it opened: every page and every removal is
/// for that channel, and nothing is sent once it is no longer the open one (closed, left, or the
/// user removed from it meanwhile).
class APP_EXPORT FeedGroupMemberController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(PagedListModel *memberPages READ memberPagesModel CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// Whether the signed-in user created the channel (decided once, when the sheet opens).
    Q_PROPERTY(bool isAdminGroup READ isAdminGroup CONSTANT)
    /// The channel's creator (null when unknown).
    Q_PROPERTY(QVariant creater READ createrValue CONSTANT)
    Q_PROPERTY(QVariant signedInUserId READ signedInUserIdValue CONSTANT)
public:
    static constexpr int kPageSize = 100;
    static constexpr int kSearchDebounceMs = 500;

    explicit FeedGroupMemberController(QObject *parent = nullptr);

    /// Takes the open channel and its creator, starts the member count afresh and attaches the pages.
    void onInit() override;
    /// Cancels a pending search reload.
    void onClose() override;

    [[nodiscard]] PagedList<GoogleUser> &memberPages() { return *m_memberPages; }
    /// The channel this sheet lists; none when no channel was open.
    [[nodiscard]] std::optional<qint64> channelId() const { return m_channelId; }

    /// One page of members: page number = ceiling(key / 100) + 1.
    QCoro::Task<PageResult<GoogleUser>> _fetchPage(int pageKey);
    /// The search text changed: the list reloads 500 ms after the last change.
    Q_INVOKABLE void onSearchBox();
    /// The member sheet was built: logs the creator test it shows.
    Q_INVOKABLE void logBuild() const;
    /// Removes @p memberId from the sheet's channel; false (and nothing sent) when that channel is no
    /// longer the open one or the backend refused.
    QCoro::Task<bool> adminRemoveUserMember(qint64 memberId);
    /// The remove button of a member row: asks first; on a confirmed answer removes the member and
    /// reloads the list, whatever the backend said. @p member is the row's record.
    QCoro::Task<> removeMember(QVariantMap member);
    Q_INVOKABLE QCoro::QmlTask pressRemove(const QVariantMap &member) { return removeMember(member); }

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] bool isAdminGroup() const { return m_isAdminGroup; }

Q_SIGNALS:
    void searchTextChanged();

private:
    PagedListModel *memberPagesModel() { return m_memberPages; }
    [[nodiscard]] QVariant createrValue() const;
    [[nodiscard]] QVariant signedInUserIdValue() const;
    /// Whether the sheet's channel is still the open one.
    [[nodiscard]] bool channelStillOpen() const;

    PagedList<GoogleUser> *m_memberPages;
    QString m_searchText;
    std::optional<qint64> m_channelId;
    std::optional<QString> m_channelName;
    std::optional<qint64> m_creater;
    std::optional<qint64> m_me;
    bool m_isAdminGroup = false;
    bool m_removing = false;
};
