import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The backend error dialog: the status code ("null" without a response) and the status text.
// "Retry" only closes it; the request is not sent again.
Dialog {
    id: dialog

    property string statusCode
    property string statusText

    signal done(var result)

    objectName: "ApiErrorDialog"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    padding: 24
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: done(null)

    // The usual barrier of a modal dialog: the screen behind it, darkened.
    Overlay.modal: Rectangle { color: Theme.scrim }

    header: Label {
        objectName: "title"
        text: "API Error"
        color: Theme.errorHeader
        font.bold: true
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        topPadding: 24
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            objectName: "statusCodeLine"
            Layout.fillWidth: true
            textFormat: Text.StyledText
            text: "<b>Status Code: </b>" + dialog.plainText(dialog.statusCode)
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "statusTextLine"
            Layout.fillWidth: true
            textFormat: Text.StyledText
            text: "<b>Status Text: </b>" + dialog.plainText(dialog.statusText)
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "retryButton"
            text: "Retry"
            flat: true
            onClicked: dialog.close()
        }
    }

    // The texts come from the network: show them as text, never as markup.
    function plainText(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
