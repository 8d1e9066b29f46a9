import QtQuick
import Ovu

// An avatar picture clipped to a circle: a pulsing circle while it loads, the picture fading in over
// 500 ms, a red error icon when it cannot be loaded.
Item {
    id: avatar

    // The picture's own property: a url declared here would be a new script object on every change.
    property alias source: picture.source
    property real size: 40
    readonly property int status: picture.status

    implicitWidth: size
    implicitHeight: size

    ShimmerAvatarWidget {
        anchors.centerIn: parent
        size: avatar.size
        visible: picture.status === Image.Loading || picture.status === Image.Null
    }
    // The software renderer (no GPU) draws no shader effects: there the picture shows as it comes
    // (the avatar service draws it round already).
    readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
    // A transparent picture made for a white page keeps its white in the dark.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.pictureBacking
        visible: Theme.dark && picture.status === Image.Ready
    }
    Image {
        id: picture
        anchors.fill: parent
        sourceSize.width: avatar.size * 2; sourceSize.height: avatar.size * 2
        asynchronous: true
        visible: !avatar.masked && status === Image.Ready
    }
    RoundedMask {
        visible: avatar.masked
        anchors.fill: parent
        source: picture
        radius: avatar.size / 2
        opacity: picture.status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
    AppIcon {
        objectName: "avatarError"
        anchors.centerIn: parent
        visible: picture.status === Image.Error
        symbol: "error"
        size: Math.max(12, avatar.size * 0.6)
        color: Theme.error
    }
}
