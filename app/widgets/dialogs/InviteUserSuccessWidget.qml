import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The invitations went out.
Dialog {
    id: dialog

    signal done(var result)

    objectName: "InviteUserSuccessWidget"
    modal: true
    anchors.centerIn: parent
    width: 300
    padding: 20
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: done(null)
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
            text: "ส่งคำเชิญสำเร็จ"
            textStyle: Theme.titleMedium
        }
        ThemedText {
            Layout.fillWidth: true
            text: "ระบบได้ส่งคำเชิญเข้าร่วมกลุ่มเรียบร้อย"
            textStyle: Theme.bodyMedium
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ActionButtonWidget {
            objectName: "inviteSuccessOk"
            Layout.fillWidth: true
            Layout.topMargin: 6
            label: "เข้าใจแล้ว"
            showLoadingIndicator: false
            pressAction: () => dialog.close()
        }
    }
}
