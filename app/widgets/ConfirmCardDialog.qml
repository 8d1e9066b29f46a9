import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// A confirmation card: a picture, a question, and cancel (outlined) beside confirm (filled). Cancel
// answers false, confirm true; closing it any other way answers nothing.
Dialog {
    id: dialog

    property string message
    property string cancelText: "ยกเลิก"
    property string confirmText
    property color confirmColor: Theme.primary
    /// The picture above the question.
    default property alias picture: pictureSlot.data

    signal done(var result)

    property bool answered: false
    function answer(result) {
        if (answered)
            return
        answered = true
        done(result)
    }

    modal: true
    anchors.centerIn: parent
    width: 300
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answer(null)
    background: Rectangle { radius: 16; color: "white" }

    contentItem: ColumnLayout {
        spacing: 16
        Item {
            id: pictureSlot
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        ThemedText {
            objectName: "confirmMessage"
            Layout.fillWidth: true
            text: dialog.message
            textStyle: Theme.bodyLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ActionButtonWidget {
                objectName: "confirmCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialog.cancelText
                fillColor: "white"
                textColor: Theme.primary
                borderColor: Theme.primary
                borderWidth: 1
                showLoadingIndicator: false
                pressAction: () => dialog.answer(false)
            }
            ActionButtonWidget {
                objectName: "confirmAccept"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialog.confirmText
                fillColor: dialog.confirmColor
                showLoadingIndicator: false
                pressAction: () => dialog.answer(true)
            }
        }
    }
}
