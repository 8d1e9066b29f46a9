import QtQuick
import Ovu

// Asks the creator before a member is removed from the channel.
ConfirmCardDialog {
    id: dialog

    property string displayNameTh
    property string displayNameEn
    property string channelName

    objectName: "ConfirmRemoveChannelMemberWidget"
    message: "คุณต้องการลบคุณ" + displayNameTh + "\nออกจากกลุ่ม " + channelName + " หรือไม่ ?"
    confirmText: "ลบ"
    confirmColor: Theme.errorFill

    Item {
        implicitWidth: 124
        implicitHeight: 124
        AvatarWidget {
            size: 124
            source: UiUtils.channelAvatar(dialog.channelName)
        }
        // The member, at the lower right, with the red remove mark.
        AvatarWidget {
            x: 124 - 50
            y: 124 - 50
            size: 50
            source: UiUtils.personAvatar(dialog.displayNameEn)
        }
        Rectangle {
            x: 124 - 20
            y: 124 - 20
            width: 22
            height: 22
            radius: 11
            color: Theme.surface
            AppIcon { anchors.centerIn: parent; symbol: "do_not_disturb_on"; size: 20; color: Theme.error }
        }
    }
}
