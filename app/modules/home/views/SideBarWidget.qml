import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The side bar: the four pages, the new-alert dot, and the signed-in user's avatar with the
// profile card.
Item {
    id: sideBar

    property HomeController controller
    readonly property SignInController signIn: Controllers.signIn
    readonly property var user: signIn ? signIn.user : null

    objectName: "sideBar"
    implicitWidth: 96
    width: implicitWidth

    // Rounded at the upper right only.
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.primary
    }
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - 16
        color: Theme.primary
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height - 16
        color: Theme.primary
    }

    component Entry: AbstractButton {
        id: entry
        property int index
        property string symbol
        property string label
        property bool showDot: false
        readonly property bool selected: sideBar.controller && sideBar.controller.navBottomSelectedIndex === index // qmllint disable unqualified

        objectName: "sideBarEntry" + index
        text: label
        Accessible.description: showDot ? "มีการแจ้งเตือนใหม่" : ""
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 80
        implicitHeight: 80
        hoverEnabled: true
        onClicked: if (sideBar.controller) sideBar.controller.navigationBottomTapped(index) // qmllint disable unqualified

        background: Rectangle {
            radius: 12
            color: entry.selected ? Theme.secondaryFill : entry.hovered ? Qt.lighter(Theme.primary, 1.15) : "transparent"
        }
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: 6
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 20
                    height: 20
                    AppIcon {
                        symbol: entry.symbol
                        size: 20
                        color: Theme.info
                    }
                    Rectangle {
                        objectName: "newAlertDot"
                        visible: entry.showDot
                        width: 12
                        height: 12
                        radius: 6
                        color: Theme.success
                        x: 14
                        y: -4
                    }
                }
                ThemedText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: entry.label
                    textStyle: Theme.bodySmall
                    color: Theme.info
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        spacing: 16

        Entry { index: 0; symbol: "home-fill"; label: "หน้าแรก" }
        Entry { index: 1; symbol: "newspaper-fill"; label: "ข่าวสาร" }
        Entry {
            index: 2
            symbol: "notifications-fill"
            label: "แจ้งเตือน"
            showDot: sideBar.controller ? sideBar.controller.isHasNewAlert : false
        }
        Entry { index: 3; symbol: "settings-fill"; label: "ตั้งค่า" }

        Item { Layout.fillHeight: true }

        AbstractButton {
            id: avatarTile
            objectName: "sideBarAvatar"
            text: "โปรไฟล์" + (sideBar.user && sideBar.user.displayNameTh ? " " + sideBar.user.displayNameTh : "")
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 80
            implicitHeight: 80
            onClicked: profile.open()
            contentItem: Item {
                AvatarWidget {
                    anchors.centerIn: parent
                    size: 60
                    source: sideBar.user && sideBar.user.displayNameEn
                            ? UiUtils.personAvatar(sideBar.user.displayNameEn) : ""
                }
            }
        }
    }

    Popup {
        id: profile
        objectName: "profilePopup"
        x: sideBar.width + 8
        y: Math.min(sideBar.height - height - 16, avatarTile.mapToItem(sideBar, 0, 0).y)
        padding: 0
        modal: false
        dim: false
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: null
        contentItem: ProfileForDesktopWidget {
            user: sideBar.user
        }
    }
}
