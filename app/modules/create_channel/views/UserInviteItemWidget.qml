import QtQuick
import QtQuick.Controls
import Ovu

// One user who can be invited: avatar, names, and whether the user is chosen.
AbstractButton {
    id: row

    required property var googleUserId
    required property var displayNameTh
    required property var displayNameEn
    required property var item
    property CreateChannelController controller

    readonly property bool chosen: controller !== null && controller.selectedUsers.length >= 0
                                   && controller.isUserSelected(googleUserId)

    objectName: "inviteUser:" + googleUserId
    text: (displayNameTh ? displayNameTh : "") + (displayNameEn ? " " + displayNameEn : "")
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: chosen
    implicitHeight: 88
    onClicked: controller.setUserSelected(row.item, !row.chosen)

    background: Rectangle {
        color: Theme.surface
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.secondaryBackground }
    }
    contentItem: Item {
        AvatarWidget {
            id: avatar
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            size: 64
            source: UiUtils.personAvatar(row.displayNameEn ? row.displayNameEn : "")
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: check.left
            anchors.verticalCenter: parent.verticalCenter
            ThemedText {
                width: parent.width
                text: (row.displayNameTh ? row.displayNameTh : "") + " (ID: " + row.googleUserId + ")"
                textStyle: Theme.titleSmall
                elide: Text.ElideRight
            }
            ThemedText {
                width: parent.width
                text: row.displayNameEn ? row.displayNameEn : "{hname_en}"
                textStyle: Theme.bodySmall
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
        }
        CheckBox {
            id: check
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: row.chosen
            onToggled: row.controller.setUserSelected(row.item, checked)
            // The row announces the choice and takes the keyboard; the box only shows it.
            Accessible.ignored: true
            focusPolicy: Qt.NoFocus
        }
    }
}
