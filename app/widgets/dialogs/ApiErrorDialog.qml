import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The backend error dialog: the status code ("null" without a response) and the status text.
// For a request that may be sent again (it only reads), "Retry" sends it again; for the others
// the button only closes the dialog, and says so ("ปิด").
Dialog {
    id: dialog

    property string statusCode
    property string statusText
    property bool retryable: false
    property bool retrying: false

    signal done(var result)

    objectName: "ApiErrorDialog"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    padding: 24
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: done(retrying ? "retry" : null)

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
            text: dialog.retryable ? "Retry" : "ปิด"
            flat: true
            onClicked: {
                dialog.retrying = dialog.retryable
                dialog.close()
            }
        }
    }

    // The texts come from the network: show them as text, never as markup.
    function plainText(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
