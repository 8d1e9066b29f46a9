#include "alert_controller.h"

AlertController::AlertController(QObject *parent)
    : Controller(parent) {}
