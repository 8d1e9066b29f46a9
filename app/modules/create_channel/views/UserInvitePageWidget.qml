import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// Step 2 (and the body of the feed's invite sheet): search, the chosen users, the facility filter
// and the list of users who can be invited.
Item {
    id: page

    property CreateChannelController controller
    readonly property var pages: controller ? controller.invitePages : null

    objectName: "userInvitePage"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 8

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "image://assets/images/Group.png"
            sourceSize.height: 100
        }
        ThemedText {
            Layout.alignment: Qt.AlignHCenter
            text: "เลือกสมาชิกกลุ่ม"
            textStyle: Theme.titleMedium
        }
        ThemedText {
            Layout.alignment: Qt.AlignHCenter
            text: "กรุณาเลือกรายชื่อผู้ใช้เพื่อส่งคำเชิญเข้ากลุ่ม"
            textStyle: Theme.bodySmall
            color: Theme.secondaryText
        }
        TextField {
            Accessible.name: placeholderText
            objectName: "inviteSearch"
            Layout.fillWidth: true
            placeholderText: "ค้นหารายชื่อ หรือ ID"
            font.family: Theme.family
            font.pixelSize: 14
            leftPadding: 36
            text: page.controller ? page.controller.inviteSearchText : ""
            EnterKey.type: Qt.EnterKeySearch
            onTextEdited: {
                page.controller.inviteSearchText = text
                page.controller.onSearchBox()
            }
            background: Rectangle {
                radius: 10
                color: Theme.surfaceMuted
                AppIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "search"
                    size: 18
                    color: Theme.secondaryText
                }
            }
        }
        // The chosen users.
        ListView {
            objectName: "selectedUsers"
            Layout.fillWidth: true
            implicitHeight: 50
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 8
            model: page.controller ? page.controller.selectedUsers : []
            delegate: Item {
                id: chip
                required property var modelData
                width: 50
                height: 50
                AvatarWidget {
                    anchors.centerIn: parent
                    size: 48
                    source: UiUtils.personAvatar(chip.modelData.displayNameEn ? chip.modelData.displayNameEn : "")
                }
                AbstractButton {
                    objectName: "removeSelectedUser"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: 18
                    height: 18
                    onClicked: page.controller.removeSelectedUser(chip.modelData.googleUserId) // qmllint disable unqualified
                    background: Rectangle { radius: 9; color: Theme.closeButtonSmall }
                    contentItem: AppIcon { symbol: "close"; size: 12; color: Theme.info }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            ThemedText {
                Layout.fillWidth: true
                text: "รายชื่อผู้ใช้"
                textStyle: Theme.titleSmall
            }
            Button {
                objectName: "filterButton"
                implicitHeight: 40
                text: "กรองรายชื่อ"
                font.family: Theme.family
                icon.source: "image://assets/icons/material/filter_list.svg"
                background: Rectangle { radius: 8; color: Theme.surface; border.color: Theme.secondaryBackground }
                onClicked: filter.open()
            }
        }
        ListView {
            id: users
            objectName: "inviteList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            clip: true
            model: page.controller ? page.controller.invitePages : null
            delegate: UserInviteItemWidget {
                width: ListView.view.width
                controller: page.controller // qmllint disable unqualified
            }
            footer: Column {
                width: ListView.view.width
                bottomPadding: 40
                UserInviteItemLoadingWidget {
                    width: parent.width
                    visible: page.controller !== null && page.controller.invitePages.loading // qmllint disable unqualified
                }
                PagedListStatus {
                    model: page.controller ? page.controller.invitePages : null // qmllint disable unqualified
                    width: parent.width
                }
            }
            onContentYChanged: later.restart()
            onCountChanged: later.restart()
            Timer {
                id: later
                interval: 0
                onTriggered: {
                    const pages = page.controller ? page.controller.invitePages : null
                    if (!pages || pages.loading || !page.visible)
                        return
                    const nearEnd = users.contentY + users.height > users.contentHeight - 300
                    if (pages.status === PagedListModel.LoadingFirstPage
                            || (pages.status === PagedListModel.Ongoing && nearEnd))
                        pages.loadNextPage()
                }
            }
            Connections {
                target: page.pages
                function onStatusChanged() { later.restart() }
            }
        }
    }
    onVisibleChanged: later.restart()
    Component.onCompleted: later.restart()

    FilterHospcodeWidget {
        id: filter
        controller: page.controller
        onClosed: page.controller.applyHospcodeFilter()
    }
}
