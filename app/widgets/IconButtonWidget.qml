import QtQuick
import QtQuick.Controls
import Ovu
import "actions.js" as Actions

// A square icon button: the hover fill while hovered, presses ignored while the last action runs.
AbstractButton {
    id: button

    property url iconSource
    property real iconSize: 20
    property real buttonSize: 40
    property real borderRadius: 8
    property color fillColor: "transparent"
    property color hoverColor: fillColor
    property var pressAction: null
    property bool running: false

    implicitWidth: buttonSize
    implicitHeight: buttonSize
    hoverEnabled: true

    onClicked: {
        if (!button.pressAction || button.running)
            return
        button.running = true
        Actions.run(button.pressAction, () => { button.running = false })
    }

    background: Rectangle {
        radius: button.borderRadius
        color: button.hovered ? button.hoverColor : button.fillColor
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            source: button.iconSource
            sourceSize.width: button.iconSize; sourceSize.height: button.iconSize
        }
    }
}
