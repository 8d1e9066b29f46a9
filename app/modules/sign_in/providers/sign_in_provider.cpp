#include "sign_in_provider.h"

SignInProvider::SignInProvider(QObject *parent)
    : Controller(parent) {}
