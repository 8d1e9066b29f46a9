import QtQuick
import Ovu

// The feed pane of the desktop layout.
FeedWidget {
    feed: AppServices.find("FeedController")
    notifier: AppServices.find("NotifierController")
}
