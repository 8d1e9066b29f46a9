#include "create_channel_provider.h"

CreateChannelProvider::CreateChannelProvider(QObject *parent)
    : BaseServiceApi(parent) {}
