#pragma once

#include "core/controller.h"
#include "core/paged_list_model.h"
#include "data/channel_model.h"

/// @brief The channel directory: every channel the signed-in user can see, by type.
class APP_EXPORT ChannelController : public Controller {
    Q_OBJECT
    Q_PROPERTY(PagedListModel *publicDirectoryPages READ publicModel CONSTANT)
    Q_PROPERTY(PagedListModel *internalDirectoryPages READ internalModel CONSTANT)
public:
    static constexpr int kPageSize = 10;

    explicit ChannelController(QObject *parent = nullptr);

    [[nodiscard]] PagedList<Channel> &publicDirectoryPages() { return *m_public; }
    [[nodiscard]] PagedList<Channel> &internalDirectoryPages() { return *m_internal; }

private:
    PagedListModel *publicModel() { return m_public; }
    PagedListModel *internalModel() { return m_internal; }
    PagedList<Channel> *m_public;
    PagedList<Channel> *m_internal;
};
