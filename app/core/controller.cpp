/*
 * Hands the parent to QObject, which deletes its children, this controller included.
 */
#include "controller.h"

Controller::Controller(QObject *parent)
    : QObject(parent) {}

Controller::~Controller() = default;
