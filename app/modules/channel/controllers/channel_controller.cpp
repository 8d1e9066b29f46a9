#include "channel_controller.h"

ChannelController::ChannelController(QObject *parent)
    : Controller(parent) {}
