import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The member sheet of the open channel: the count, a search, the members, and the add button.
Item {
    id: sheet

    readonly property FeedGroupMemberController controller: Controllers.members
    readonly property FeedController feed: Controllers.feed
    readonly property NotifierController notifier: Controllers.notifier

    signal done(var result)

    objectName: "feedGroupMemberView"
    implicitWidth: 556
    implicitHeight: 600
    Component.onCompleted: if (controller) controller.logBuild()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        SheetHeaderWidget {
            Layout.fillWidth: true
            closeName: "memberSheetClose"
            title: "รายชื่อสมาชิกกลุ่ม "
                   + (sheet.feed && sheet.feed.totalUserMemberChannel !== 0
                      ? "(" + sheet.feed.totalUserMemberChannel + ")" : "")
            onCloseTapped: sheet.done(null)
        }
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "image://assets/images/Group.png"
            sourceSize.height: 100
        }
        ThemedText {
            Layout.alignment: Qt.AlignHCenter
            text: "รายชื่อสมาชิกกลุ่ม"
            textStyle: Theme.titleMedium
        }
        TextField {
            Accessible.name: placeholderText
            objectName: "memberSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            placeholderText: "ค้นหารายชื่อ หรือ ID"
            font.family: Theme.family
            font.pixelSize: 14
            leftPadding: 36
            text: sheet.controller ? sheet.controller.searchText : ""
            EnterKey.type: Qt.EnterKeySearch
            onTextEdited: {
                sheet.controller.searchText = text
                sheet.controller.onSearchBox()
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
        ListView {
            id: members
            objectName: "memberList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            model: sheet.controller ? sheet.controller.memberPages : null
            // Pull down past the top to reload.
            onDragEnded: if (contentY < originY - 70 && sheet.controller) sheet.controller.memberPages.refresh()
            delegate: UserMemberItemWidget {
                width: ListView.view.width
                controller: sheet.controller // qmllint disable unqualified
            }
            footer: Column {
                width: ListView.view.width
                bottomPadding: 90
                UserInviteItemLoadingWidget {
                    width: parent.width
                    visible: sheet.controller !== null && sheet.controller.memberPages.loading // qmllint disable unqualified
                }
                PagedListStatus {
                    model: sheet.controller ? sheet.controller.memberPages : null // qmllint disable unqualified
                    width: parent.width
                }
            }
        }
    }

    AddMemberChannelButtonWidget {
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 38
    }
}
