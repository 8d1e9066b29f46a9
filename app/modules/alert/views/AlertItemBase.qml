import QtQuick
import Ovu

// The layout every alert row shares: the round avatar with the unread dot, the sentence (only its
// bold part styled; every outside text in it is escaped), the Thai date, the row's buttons under it,
// and a thin line. Unread rows are light grey.
Rectangle {
    id: base

    /// The AlertItemWidget of the row: its record's fields (untyped: that widget instantiates this one).
    property var row: null
    /// A tap on the row opens its channel (the controller decides whether it may).
    property bool tappable: false
    default property alias buttons: buttonRow.data

    objectName: "alertRow"
    implicitHeight: Math.max(avatar.height, column.implicitHeight) + 24 + 1
    color: row && row.isRead ? Theme.surface : Theme.unreadBackground

    Binding {
        target: base.row
        property: "rowTappable"
        value: base.tappable
        when: base.row !== null
    }
    TapHandler {
        enabled: base.tappable
        onTapped: if (base.row && base.row.controller) base.row.controller.tapAlert(base.row.alertId)
    }
    HoverHandler {
        enabled: base.tappable
        cursorShape: Qt.PointingHandCursor
    }

    AvatarWidget {
        id: avatar
        x: 16
        y: 12
        size: 52
        source: !base.row ? ""
                : base.row.personAvatar ? UiUtils.personAvatar(base.row.avatarSeed)
                : UiUtils.channelAvatar(base.row.avatarSeed)
    }
    Rectangle {
        objectName: "unreadDot"
        visible: base.row !== null && !base.row.isRead
        x: avatar.x + avatar.width - width + 1
        y: avatar.y + 1
        width: 13
        height: 13
        radius: 6.5
        color: Theme.success
        border.color: Theme.surface
        border.width: 2
    }
    Column {
        id: column
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 12
        spacing: 4

        Text {
            objectName: "alertText"
            width: parent.width
            textFormat: Text.StyledText
            text: base.row ? base.row.styledText : ""
            wrapMode: Text.Wrap
            font.family: Theme.family
            font.pixelSize: 14
            color: Theme.primaryText
        }
        ThemedText {
            objectName: "alertDate"
            text: base.row ? base.row.dateText : ""
            textStyle: Theme.bodySmall
            color: Theme.secondaryText
        }
        Row {
            id: buttonRow
            spacing: 8
            topPadding: 4
            visible: children.length > 0
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.alternate
    }
}
