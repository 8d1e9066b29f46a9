import QtQuick
import QtQuick.Controls
import Ovu

// The member sheet's floating button: invites more users into the channel.
RoundButton {
    objectName: "addMember"
    text: "เชิญสมาชิกเข้ากลุ่ม"
    implicitWidth: 56
    implicitHeight: 56
    onClicked: Sheets.openInvite(true)
    background: Rectangle { radius: 28; color: Theme.primary }
    contentItem: Item {
        AppIcon { anchors.centerIn: parent; symbol: "group_add"; size: 26; color: Theme.info }
    }
}
