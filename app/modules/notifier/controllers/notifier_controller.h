#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "data/message_model.h"
#include "data/subscribe_model.h"

#include <optional>

/// @brief The followed channels of the signed-in user, their unread state, and the open channel.
class APP_EXPORT NotifierController : public Controller {
    Q_OBJECT
    Q_PROPERTY(QVariant activeChannelID READ activeChannelIDValue NOTIFY activeChannelChanged)
    Q_PROPERTY(PagedListModel *publicChannelPages READ publicChannelPagesModel CONSTANT)
    Q_PROPERTY(PagedListModel *internalChannelPages READ internalChannelPagesModel CONSTANT)
    Q_PROPERTY(QVariant itemNotifierActive READ itemNotifierActiveValue NOTIFY itemNotifierActiveChanged)
public:
    static constexpr int kPageSize = 10;

    explicit NotifierController(QObject *parent = nullptr);
    ~NotifierController() override;

    [[nodiscard]] std::optional<qint64> activeChannelID() const { return m_activeChannelID; }
    /// Sets the open channel's id (none: no channel is open).
    void updateActiveChannelID(std::optional<qint64> channelId);

    /// Opens a channel: it becomes the active one, its unread count is cleared, its toasts go, and
    /// the feed reloads for it.
    QCoro::Task<> onTapNotifierChannel(std::shared_ptr<Subscribe> item, int index);
    /// Opens the channel @p channelId of the type's list when that list holds it; otherwise reloads
    /// the list.
    void setActiveChannelID(qint64 channelId, qint64 channelTypeId);
    [[nodiscard]] std::optional<qint64> activeChannelTypeId() const { return m_activeChannelTypeId; }

    [[nodiscard]] PagedList<Subscribe> &publicChannelPages() { return *m_publicChannelPages; }
    [[nodiscard]] PagedList<Subscribe> &internalChannelPages() { return *m_internalChannelPages; }
    /// The public list for type 1, the internal list for any other value.
    [[nodiscard]] PagedList<Subscribe> &pagesFor(std::optional<qint64> channelTypeId);

    [[nodiscard]] const std::shared_ptr<Subscribe> &itemNotifierActive() const {
        return m_itemNotifierActive;
    }
    void setItemNotifierActive(std::shared_ptr<Subscribe> item);
    /// Tells the watchers that the open channel's entry changed in place.
    void rxRefreshItemActive() { Q_EMIT itemNotifierActiveChanged(); }

    /// Applies an incoming notice to its channel's entry: one more unread notice unless the channel is
    /// open, the latest notice's id, text and time, and the list re-sorted newest first. Answers the
    /// entry's unread count; nothing when the channel is not in a loaded list.
    QCoro::Task<std::optional<qint64>> updateUnreadCount(Message message);

Q_SIGNALS:
    void activeChannelChanged();
    void itemNotifierActiveChanged();

private:
    [[nodiscard]] QVariant activeChannelIDValue() const;
    [[nodiscard]] QVariant itemNotifierActiveValue() const;
    PagedListModel *publicChannelPagesModel() { return m_publicChannelPages; }
    PagedListModel *internalChannelPagesModel() { return m_internalChannelPages; }

    std::optional<qint64> m_activeChannelID;
    std::optional<qint64> m_activeChannelTypeId;
    std::optional<QString> m_activeChannelName;
    std::optional<QString> m_activeChannelTopic;
    std::optional<QString> m_activeLastReadMessageId;
    std::shared_ptr<Subscribe> m_itemNotifierActive;
    PagedList<Subscribe> *m_publicChannelPages;
    PagedList<Subscribe> *m_internalChannelPages;
};
