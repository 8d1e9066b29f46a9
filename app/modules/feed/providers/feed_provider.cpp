#include "feed_provider.h"

FeedProvider::FeedProvider(QObject *parent)
    : BaseServiceApi(parent) {}
