import QtQuick
import QtQuick.Controls
import Ovu

// The creator's remove button of a member row: asks, then removes the member.
IconButtonWidget {
    id: button

    property FeedGroupMemberController controller
    property var member

    objectName: "removeMember"
    pressAction: () => button.controller ? button.controller.pressRemove(button.member) : null
    contentItem: Item {
        AppIcon { anchors.centerIn: parent; symbol: "do_not_disturb_on"; size: 24; color: Theme.error }
    }
}
