import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// A confirmation card: a picture, a question (and a grey detail), and cancel (outlined) beside
// confirm (filled). Cancel answers false, confirm true; closing it any other way answers nothing.
// With a confirmAction, confirm runs it instead and answers what it answers; while it runs the card
// shows it on the confirm button and cannot be cancelled or dismissed.
Dialog {
    id: dialog

    property string message
    property string cancelText: "ยกเลิก"
    property string confirmText
    property color confirmColor: Theme.primary
    property string detail
    /// Runs when confirm is pressed: answers a task whose then() gives the card's answer.
    property var confirmAction: null
    property bool working: false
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
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: working ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answer(null)
    background: Rectangle { radius: 16; color: Theme.surface }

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
        ThemedText {
            objectName: "confirmDetail"
            visible: dialog.detail !== ""
            Layout.fillWidth: true
            text: dialog.detail
            color: Theme.secondaryText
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
                fillColor: Theme.surface
                textColor: Theme.accent
                borderColor: Theme.accent
                borderWidth: 1
                showLoadingIndicator: false
                enabled: !dialog.working
                pressAction: () => dialog.answer(false)
            }
            ActionButtonWidget {
                objectName: "confirmAccept"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialog.confirmText
                fillColor: dialog.confirmColor
                showLoadingIndicator: false
                busy: dialog.working
                pressAction: () => {
                    if (!dialog.confirmAction) {
                        dialog.answer(true)
                        return
                    }
                    if (dialog.working)
                        return
                    dialog.working = true
                    dialog.confirmAction().then(result => {
                        dialog.working = false
                        dialog.answer(result === true)
                    })
                }
            }
        }
    }
}
