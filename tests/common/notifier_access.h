#pragma once

#include "modules/notifier/controllers/notifier_controller.h"

/// @brief What a test lays out in the followed-channel controller as a backend answer, a tap or the
/// views would: the rows of a list, the open channel's id. The client's own modules go through its
/// purpose-named operations instead.
struct NotifierControllerTestAccess {
    static PagedList<Subscribe> &publicList(NotifierController &notifier) {
        return *notifier.m_publicChannelPages;
    }
    static PagedList<Subscribe> &internalList(NotifierController &notifier) {
        return *notifier.m_internalChannelPages;
    }
    static PagedList<Subscribe> &listFor(NotifierController &notifier, std::optional<qint64> channelTypeId) {
        return notifier.pagesFor(channelTypeId);
    }
    static void setActiveChannelId(NotifierController &notifier, std::optional<qint64> channelId) {
        notifier.updateActiveChannelID(channelId);
    }
};
