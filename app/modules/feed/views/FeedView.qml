import QtQuick
import QtQuick.Controls
import Ovu

// The feed pane with the floating button that starts a broadcast.
Item {
    id: view

    objectName: "feedView"

    FeedDesktopWidget {
        anchors.fill: parent
    }

    PushNotifyButtonWidget {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
    }
}
