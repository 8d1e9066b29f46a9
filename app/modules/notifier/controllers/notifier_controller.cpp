#include "notifier_controller.h"

NotifierController::NotifierController(QObject *parent)
    : Controller(parent) {}
