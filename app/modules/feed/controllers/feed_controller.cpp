#include "feed_controller.h"

FeedController::FeedController(QObject *parent)
    : Controller(parent) {}
