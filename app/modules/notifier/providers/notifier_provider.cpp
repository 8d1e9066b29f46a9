#include "notifier_provider.h"

NotifierProvider::NotifierProvider(QObject *parent)
    : BaseServiceApi(parent) {}
