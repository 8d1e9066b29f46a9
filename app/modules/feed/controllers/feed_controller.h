#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "data/message_model.h"

/// @brief The notices of the open channel.
class APP_EXPORT FeedController : public Controller {
    Q_OBJECT
    Q_PROPERTY(PagedListModel *messagePages READ messagePagesModel CONSTANT)
public:
    static constexpr int kPageSize = 100;

    explicit FeedController(QObject *parent = nullptr);

    [[nodiscard]] PagedList<Message> &messagePages() { return *m_messagePages; }
    /// Leaves the open channel: no channel is active any more and both followed lists redraw.
    void feedViewGetBack();

private:
    PagedListModel *messagePagesModel() { return m_messagePages; }
    PagedList<Message> *m_messagePages;
};
