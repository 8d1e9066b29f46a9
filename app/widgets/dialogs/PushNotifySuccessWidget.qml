import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The notice went out. "ดูแจ้งเตือนที่ส่ง" answers "view" (the sheet closes and the channel opens);
// "ปิด", shown when the channel posted to is not the open one, answers "close".
Dialog {
    id: dialog

    property bool showClose: true

    signal done(var result)

    property bool answered: false
    function answer(result) {
        if (answered)
            return
        answered = true
        done(result)
    }

    objectName: "PushNotifySuccessWidget"
    modal: true
    anchors.centerIn: parent
    width: 300
    padding: 20
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answer(null)
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: ColumnLayout {
        spacing: 10
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "image://assets/images/PushNotifySuccessful.png"
            sourceSize.height: 160
            fillMode: Image.PreserveAspectFit
        }
        ThemedText {
            Layout.alignment: Qt.AlignHCenter
            text: "ส่งการแจ้งเตือนสำเร็จ"
            textStyle: Theme.titleMedium
        }
        ThemedText {
            Layout.fillWidth: true
            text: "สมาชิกที่ติดตามกลุ่มข่าวสาร\nจะเห็นการแจ้งเตือนใหม่ของคุณ"
            textStyle: Theme.bodyMedium
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 10
            ActionButtonWidget {
                objectName: "pushSuccessClose"
                visible: dialog.showClose
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "ปิด"
                fillColor: Theme.surface
                textColor: Theme.accent
                borderColor: Theme.accent
                borderWidth: 1
                showLoadingIndicator: false
                pressAction: () => dialog.answer("close")
            }
            ActionButtonWidget {
                objectName: "pushSuccessView"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "ดูแจ้งเตือนที่ส่ง"
                showLoadingIndicator: false
                pressAction: () => dialog.answer("view")
            }
        }
    }
}
