import QtQuick
import QtQuick.Controls
import Ovu
import "actions.js" as Actions

// A button whose action may take a while: while it runs (busy indicator on), the label gives way to
// a progress circle and presses are ignored; it returns to its label when the action ends, also when
// the action fails. The action may answer a promise or a QCoro task (anything with then()).
Button {
    id: button

    property string label
    property var pressAction: null
    property bool showLoadingIndicator: true
    property bool busy: false
    property color fillColor: Theme.primary
    property color textColor: Theme.info
    property int textSize: 16
    property int fontWeight: Font.DemiBold
    property real radius: 8
    property color borderColor: "transparent"
    property real borderWidth: 0
    /// An icon of the bundled set before the label; empty for none.
    property string iconSymbol

    // The label is also the name a screen reader announces.
    text: button.label
    implicitHeight: 40
    implicitWidth: Math.max(UiUtils.textWidth(button.label, textSize, fontWeight) + (iconSymbol ? textSize + 6 : 0), 23)
                   + leftPadding + rightPadding
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true

    function finish() { button.busy = false }

    onClicked: {
        if (!button.pressAction)
            return
        if (!button.showLoadingIndicator) {
            const action = button.pressAction
            action()
            return
        }
        if (button.busy)
            return
        button.busy = true
        Actions.run(button.pressAction, () => button.finish())
    }

    background: Rectangle {
        radius: button.radius
        color: button.fillColor
        border.color: button.borderColor
        border.width: button.borderWidth
        opacity: button.hovered && !button.busy ? 0.92 : 1
    }
    contentItem: Item {
        implicitHeight: label.implicitHeight
        AppIcon {
            id: icon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconSymbol !== "" && !button.busy
            symbol: button.iconSymbol
            size: button.textSize + 2
            color: button.textColor
        }
        Label {
            textFormat: Text.PlainText
            id: label
            objectName: "actionButtonLabel"
            anchors.fill: parent
            anchors.leftMargin: button.iconSymbol !== "" ? icon.width + 4 : 0
            visible: !button.busy && button.textSize > 0
            text: button.label
            color: button.textColor
            font.family: Theme.family
            font.pixelSize: button.textSize
            font.weight: button.fontWeight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        BusyIndicator {
            objectName: "actionButtonBusy"
            anchors.centerIn: parent
            width: Math.min(23, button.availableHeight)
            height: width
            visible: button.busy
            running: button.busy
        }
    }
}
