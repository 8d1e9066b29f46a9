import QtQuick
import Ovu

// A tap area over its child with a rounded ripple layer; it does not change the child's size.
Item {
    id: well

    default property alias content: holder.data
    property real borderRadius: 0
    signal tapped()
    // The action of a tap (a function); left for callers that pass one instead of handling tapped.
    property var tapAction: null

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: well.borderRadius
        color: Theme.ink
        opacity: area.pressed ? 0.08 : (area.containsMouse ? 0.04 : 0)
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            well.tapped()
            const action = well.tapAction
            if (typeof action === "function")
                action()
        }
    }
}
