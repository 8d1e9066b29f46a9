import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.impl
import Ovu

// A transient banner at the top of the window: a short title over a message.
Rectangle {
    id: bar

    property string title
    property string message
    property color textColor: Theme.info
    property string icon
    property alias background: bar.color
    property color borderColor: "transparent"
    /// A tap runs the snackbar's action instead of only dismissing it.
    property bool tappable: false

    signal dismissed()
    signal tapped()

    objectName: "snackbar"
    anchors.top: parent.top
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.topMargin: 12
    width: Math.min(parent.width - 24, 720)
    height: column.implicitHeight + 24
    radius: 12
    border.color: borderColor
    border.width: borderColor.a > 0 ? 1 : 0

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        // An icon of assets/icons ("name" or "material/name"), in the text's colour.
        IconImage {
            objectName: "snackbarIcon"
            visible: bar.icon.length > 0
            source: bar.icon.length > 0 ? "image://assets/icons/" + bar.icon + ".svg" : ""
            sourceSize.width: 24; sourceSize.height: 24
            color: bar.textColor
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                objectName: "snackbarTitle"
                Layout.fillWidth: true
                text: bar.title
                color: bar.textColor
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                textFormat: Text.PlainText
                objectName: "snackbarMessage"
                Layout.fillWidth: true
                text: bar.message
                color: bar.textColor
                wrapMode: Text.Wrap
            }
        }
    }

    TapHandler { onTapped: bar.tappable ? bar.tapped() : bar.dismissed() }
}
