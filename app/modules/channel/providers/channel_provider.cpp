#include "channel_provider.h"

ChannelProvider::ChannelProvider(QObject *parent)
    : BaseServiceApi(parent) {}
