import QtQuick
import QtQuick.Controls
import Ovu

// One channel of the directory: avatar, name, follower count, description and the follow button.
// A tap on a followed channel opens its feed in the followed-channel page.
AbstractButton {
    id: row

    // The fields of the channel this row shows, one role each.
    required property int index
    required property var channelId
    required property var channelTypeId
    required property var channelName
    required property var subscribeCount
    required property var channelDesc
    required property var isSubscribed
    required property var isWaitApprove
    property ChannelController controller

    readonly property bool waiting: isWaitApprove === true
    readonly property bool followed: isSubscribed === true && !waiting

    objectName: "directoryRow:" + (channelId !== null && channelId !== undefined ? channelId : "")
    text: channelName ? channelName : ""
    Accessible.role: Accessible.ListItem
    Accessible.description: channelDesc ? channelDesc : ""
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    padding: 16

    onClicked: {
        if (!row.followed || row.channelId === null || row.channelId === undefined
                || row.channelTypeId === null || row.channelTypeId === undefined)
            return
        const home = Controllers.home
        const notifier = Controllers.notifier
        if (home)
            home.navigationBottomTapped(HomeController.HomePage)
        if (!notifier)
            return
        if (row.channelTypeId === 1) {
            notifier.publicSectionExpanded = true
            notifier.internalSectionExpanded = false
        } else if (row.channelTypeId === 2) {
            notifier.internalSectionExpanded = true
            notifier.publicSectionExpanded = false
        }
        notifier.setActiveChannelID(row.channelId, row.channelTypeId)
    }

    background: Rectangle {
        radius: 16
        color: row.pressed && row.followed ? Theme.selected : Theme.surface
        border.color: Theme.secondaryBackground
        border.width: 1
    }

    // Anchors and positioners, not layouts: the rows are built while the list scrolls.
    contentItem: Item {
        id: content
        implicitHeight: head.height + 8 + description.implicitHeight

        Item {
            id: head
            width: parent.width
            height: Math.max(avatar.height, names.implicitHeight, button.height)

            AvatarWidget {
                id: avatar
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                size: 40
                source: UiUtils.channelAvatar(row.channelName ? row.channelName : "")
            }
            Column {
                id: names
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: button.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ThemedText {
                    objectName: "directoryChannelName"
                    width: parent.width
                    text: row.channelName ? row.channelName : "Channel Name"
                    textStyle: Theme.titleSmall
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 4
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "groups"
                        size: 16
                        color: Theme.secondaryText
                    }
                    ThemedText {
                        text: "ติดตาม"
                        textStyle: Theme.labelMedium
                        color: Theme.secondaryText
                    }
                    RollingNumber {
                        objectName: "directoryFollowers"
                        value: row.subscribeCount ? row.subscribeCount : 0
                        textStyle: Theme.labelMedium
                    }
                    ThemedText {
                        text: "คน"
                        textStyle: Theme.labelMedium
                        color: Theme.secondaryText
                    }
                }
            }
            ActionButtonWidget {
                id: button
                objectName: "followButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 24
                leftPadding: 10
                rightPadding: 10
                radius: 12
                textSize: 12
                label: row.waiting ? "รออนุมัติ" : row.followed ? "ติดตามแล้ว" : "ติดตาม"
                iconSymbol: row.waiting ? "pending_actions" : row.followed ? "bookmark" : "bookmark_add"
                fillColor: row.waiting || row.followed ? Theme.primaryBackground : Theme.primary
                textColor: row.waiting || row.followed ? Theme.accent : Theme.info
                borderColor: row.waiting || row.followed ? Theme.accent : "transparent"
                borderWidth: row.waiting || row.followed ? 1 : 0
                pressAction: () => row.controller
                             ? row.controller.followFromDirectory(row.channelTypeId === 1 ? 1 : 2, row.channelId)
                             : null
            }
        }
        ThemedText {
            id: description
            objectName: "directoryChannelDesc"
            anchors.top: head.bottom
            anchors.topMargin: 8
            width: parent.width
            text: row.channelDesc ? row.channelDesc : "Channel Desciption"
            textStyle: Theme.bodySmall
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            lineHeight: 1.6
        }
    }
}
