#include "create_channel_controller.h"

CreateChannelController::CreateChannelController(QObject *parent)
    : Controller(parent) {}
