import QtQuick
import Ovu

// Asks the creator before the channel is closed for everyone.
ConfirmCardDialog {
    id: dialog

    property string channelName

    objectName: "ConfirmRemoveChannelWidget"
    message: "คุณต้องการปิดการใช้งาน\nกลุ่ม " + channelName + " หรือไม่ ?"
    confirmText: "ปิดการใช้งาน"
    confirmColor: Theme.errorFill

    AvatarWidget {
        size: 124
        source: UiUtils.channelAvatar(dialog.channelName)
    }
}
