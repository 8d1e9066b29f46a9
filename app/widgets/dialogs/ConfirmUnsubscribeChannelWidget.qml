import QtQuick
import Ovu

// Asks before the user stops following the channel.
ConfirmCardDialog {
    id: dialog

    property string channelName

    objectName: "ConfirmUnsubscribeChannelWidget"
    message: "คุณต้องการเลิกติดตาม\nกลุ่ม " + channelName + " หรือไม่ ?"
    confirmText: "เลิกติดตาม"

    AvatarWidget {
        size: 124
        source: UiUtils.channelAvatar(dialog.channelName)
    }
}
