import QtQuick
import QtQuick.Controls
import Ovu

// The open channel's header: back, title with follower count and type, search, menu; the search row
// under it while it is shown.
Rectangle {
    id: header

    property FeedController feed
    property NotifierController notifier

    readonly property var active: notifier ? notifier.itemNotifierActive : null

    objectName: "feedHeader"
    color: Theme.primary
    radius: 16

    // Square lower corners.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 16
        color: parent.color
    }

    Row {
        id: top
        x: 8
        y: 14
        width: parent.width - 16
        height: 48
        spacing: 4

        IconButtonWidget {
            objectName: "feedBack"
            text: "ย้อนกลับ"
            anchors.verticalCenter: parent.verticalCenter
            iconSource: "image://assets/icons/material/arrow_back.svg"
            hoverColor: Qt.lighter(Theme.primary, 1.2)
            pressAction: () => header.feed.feedViewGetBack()
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; symbol: "arrow_back"; size: 22; color: Theme.info }
            }
        }
        AbstractButton {
            id: titleButton
            objectName: "feedTitleButton"
            text: (header.notifier ? header.notifier.activeChannelName : "") + " รายชื่อสมาชิกกลุ่ม"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 3 * 44
            height: 40
            onClicked: Sheets.openMembers()
            contentItem: Row {
                spacing: 6
                ThemedText {
                    objectName: "feedTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, titleButton.width - 30)
                    text: (header.notifier ? header.notifier.activeChannelName : "") + " ("
                          + (header.active && header.active.subscribeCount ? header.active.subscribeCount : 0) + ")"
                    textStyle: Theme.titleMedium
                    color: Theme.info
                    elide: Text.ElideRight
                }
                AppIcon {
                    objectName: "feedTypeIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: header.notifier && header.notifier.activeChannelTypeId === 1 ? "public" : "lock"
                    size: 18
                    color: Theme.info
                }
            }
        }
        IconButtonWidget {
            objectName: "feedSearchToggle"
            text: "ค้นหาข่าวสาร"
            anchors.verticalCenter: parent.verticalCenter
            hoverColor: Qt.lighter(Theme.primary, 1.2)
            pressAction: () => { header.feed.isShowSearchBox = !header.feed.isShowSearchBox }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; symbol: "search"; size: 22; color: Theme.info }
            }
        }
        IconButtonWidget {
            id: menuButton
            objectName: "feedMenuButton"
            text: "เมนูกลุ่ม"
            anchors.verticalCenter: parent.verticalCenter
            hoverColor: Qt.lighter(Theme.primary, 1.2)
            pressAction: () => menu.open()
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; symbol: "more_vert"; size: 22; color: Theme.info }
            }
            FeedContentHeaderMenuWidget {
                id: menu
                feed: header.feed
                notifier: header.notifier
                // The menu's end edge lines up with the button's.
                x: menuButton.width - width
                y: menuButton.height + 4
            }
        }
    }

    Row {
        objectName: "feedSearchRow"
        visible: header.feed && header.feed.isShowSearchBox
        anchors.top: top.bottom
        anchors.topMargin: 8
        x: 16
        width: parent.width - 32
        spacing: 8
        TextField {
            id: searchField
            objectName: "feedSearch"
            Accessible.name: "ค้นหาข่าวสาร"
            width: parent.width - searchButton.width - 8
            placeholderText: "ค้นหา"
            font.family: Theme.family
            font.pixelSize: 14
            rightPadding: 34
            text: header.feed ? header.feed.searchText : ""
            onTextEdited: {
                header.feed.searchText = text
                header.feed.onSearchBox()
            }
            onAccepted: header.feed.messagePages.refresh()
            background: Rectangle { radius: 10; color: Theme.primaryBackground }
            AbstractButton {
                objectName: "feedSearchClear"
                text: "ล้างคำค้นหา"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                onClicked: header.feed.clearSearch()
                contentItem: AppIcon { symbol: "close"; size: 16; color: Theme.secondaryText }
            }
        }
        Button {
            id: searchButton
            objectName: "feedSearchButton"
            text: "ค้นหา"
            font.family: Theme.family
            onClicked: header.feed.messagePages.refresh()
        }
    }
}
