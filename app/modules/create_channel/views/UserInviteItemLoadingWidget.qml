import QtQuick

// Six loading user rows while a page of users is on its way.
Column {
    objectName: "inviteLoading"
    Repeater {
        model: 6
        UserInviteItemPlaceholder { width: parent.width }
    }
}
