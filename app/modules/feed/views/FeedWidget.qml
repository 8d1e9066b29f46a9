import QtQuick
import Ovu

// The feed pane: a prompt while no channel is open; otherwise the channel's header over its notices,
// newest first, with a date chip where the day changes. Pull down to reload.
Item {
    id: pane

    property FeedController feed
    property NotifierController notifier
    readonly property bool open: notifier && notifier.activeChannelID !== undefined && notifier.activeChannelID !== null
    readonly property string imageBaseUrl: {
        const endpoint = Controllers.endpoint
        return endpoint ? endpoint.IMAGE_URL : ""
    }

    objectName: "feedWidget"

    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 8
        radius: 16
        color: Theme.primaryBackground
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: Theme.primaryBackground
        }
    }

    Column {
        objectName: "feedNoChannel"
        visible: !pane.open
        anchors.centerIn: panel
        spacing: 16
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "image://assets/images/chat_bubble.png"
            asynchronous: true
            sourceSize.width: 120; sourceSize.height: 120
        }
        ThemedText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "เปิดกลุ่มข่าวสารเพื่ออ่านการแจ้งเตือน!"
            textStyle: Theme.titleMedium
        }
    }

    // The open channel's header, notices and picture preview: built when a channel is first opened
    // (a start on the home screen shows the prompt only, and does not even compile them), then kept.
    KeptLoader {
        anchors.fill: panel
        wanted: pane.open
        source: Qt.resolvedUrl("FeedChannelPart.qml")
        follows: ({
            feed: () => pane.feed,
            notifier: () => pane.notifier,
            open: () => pane.open,
            imageBaseUrl: () => pane.imageBaseUrl
        })
    }
}
