import QtQuick
import Ovu

// One alert of the inbox: the row of its kind (the list gets only alerts that show a row).
Item {
    id: alert

    required property string alertId
    required property string kind
    required property string styledText
    /// The sentence without styling: what a screen reader announces.
    required property string text
    required property string dateText
    required property bool isRead
    required property var isAccepted
    required property var isSubscribed
    required property bool isReqApprove
    required property string avatarSeed
    required property bool personAvatar
    property AlertController controller
    /// Whether a tap on the row does something: set by the row of its kind.
    property bool rowTappable: false

    objectName: "alert:" + alertId
    visible: kind !== ""
    // The row reads as its sentence and date; Enter or Space does what a tap does.
    activeFocusOnTab: visible
    Accessible.role: Accessible.ListItem
    Accessible.name: text + " " + dateText
    Accessible.description: isRead ? "" : "ยังไม่ได้อ่าน"
    function activate() {
        if (rowTappable && controller)
            controller.tapAlert(alertId)
    }
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()
    // Not by `visible`, which is false while the list itself is hidden (as it is when it is built): rows
    // of no height then would make the list build every row to fill its view.
    height: kind !== "" ? loader.implicitHeight : 0

    Loader {
        id: loader
        width: parent.width
        active: alert.kind !== ""
        sourceComponent: {
            switch (alert.kind) {
            case "invite": return invite
            case "request": return request
            case "approve": return approve
            case "reject": return reject
            case "removeMember": return removeMember
            case "removeChannel": return removeChannel
            case "newFeed": return newFeed
            }
            return null
        }
    }

    Component { id: invite; AlertItemTypeInviteJoinChannelWidget { row: alert } } // qmllint disable unqualified
    Component { id: request; AlertItemTypeRequestJoinChannelWidget { row: alert } } // qmllint disable unqualified
    Component { id: approve; AlertItemTypeApproveJoinChannelWidget { row: alert } } // qmllint disable unqualified
    Component { id: reject; AlertItemTypeRejectJoinChannelWidget { row: alert } } // qmllint disable unqualified
    Component { id: removeMember; AlertItemTypeAdminRemoveChannelMemberWidget { row: alert } } // qmllint disable unqualified
    Component { id: removeChannel; AlertItemTypeAdminRemoveChannelWidget { row: alert } } // qmllint disable unqualified
    Component { id: newFeed; AlertItemTypeNewFeedWidget { row: alert } } // qmllint disable unqualified
}
