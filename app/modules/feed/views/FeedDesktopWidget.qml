import QtQuick
import Ovu

// The feed pane of the desktop layout.
FeedWidget {
    feed: Controllers.feed
    notifier: Controllers.notifier
}
