#include "channel_controller.h"

ChannelController::ChannelController(QObject *parent)
    : Controller(parent)
    , m_public(new PagedList<Channel>(this))
    , m_internal(new PagedList<Channel>(this)) {}
