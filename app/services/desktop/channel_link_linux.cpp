#include "channel_link.h"

bool registerChannelLinkScheme(const QString &executable, const QStringList &arguments) {
    // The desktop entry's "MimeType=x-scheme-handler/ovu-notification;" registers it when installed.
    Q_UNUSED(executable)
    Q_UNUSED(arguments)
    return true;
}
