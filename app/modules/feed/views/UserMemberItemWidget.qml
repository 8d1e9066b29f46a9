import QtQuick
import QtQuick.Controls
import Ovu

// One member: avatar, names, " (คุณ)" for the signed-in user, the shield for the creator, and for
// the creator's sheet a remove button on every other row.
Item {
    id: row

    required property var googleUserId
    required property var displayNameTh
    required property var displayNameEn
    required property var item
    property FeedGroupMemberController controller

    readonly property bool isMe: controller !== null && controller.signedInUserId !== undefined
                                 && controller.signedInUserId !== null && googleUserId === controller.signedInUserId
    readonly property bool isCreator: controller !== null && controller.creater !== undefined
                                      && controller.creater !== null && googleUserId === controller.creater

    objectName: "member:" + googleUserId
    Accessible.role: Accessible.ListItem
    Accessible.name: (displayNameTh ? displayNameTh : "") + (displayNameEn ? " " + displayNameEn : "")
                     + (isCreator ? " ผู้สร้างกลุ่ม" : "")
    implicitHeight: 88

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.secondaryBackground }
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
        anchors.right: remove.visible ? remove.left : parent.right
        anchors.verticalCenter: parent.verticalCenter
        Row {
            width: parent.width
            spacing: 2
            ThemedText {
                objectName: "memberName"
                width: Math.min(implicitWidth, parent.width - (shield.visible ? shield.width + 2 : 0))
                text: (row.displayNameTh ? row.displayNameTh : "") + " (ID: " + row.googleUserId + ") "
                      + (row.isMe ? " (คุณ)" : "") + " "
                textStyle: Theme.titleSmall
                elide: Text.ElideRight
            }
            AppIcon {
                id: shield
                objectName: "creatorShield"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isCreator
                symbol: "shield"
                size: 18
                color: Theme.accent
            }
        }
        ThemedText {
            objectName: "memberEnglishName"
            width: parent.width
            text: row.displayNameEn ? row.displayNameEn : "{hname_en}"
            textStyle: Theme.bodySmall
            color: Theme.secondaryText
            elide: Text.ElideRight
        }
    }
    AdminRemoveChannelMemberButtonWidget {
        id: remove
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: row.controller !== null && row.controller.isAdminGroup && !row.isMe
        controller: row.controller
        member: row.item
        Accessible.name: "ลบสมาชิก " + (row.displayNameTh ? row.displayNameTh : row.googleUserId)
    }
}
