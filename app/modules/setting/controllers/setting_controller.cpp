#include "setting_controller.h"

SettingController::SettingController(QObject *parent)
    : Controller(parent) {}
