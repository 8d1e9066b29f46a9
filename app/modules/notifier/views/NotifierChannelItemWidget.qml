import QtQuick
import QtQuick.Templates as T
import Ovu

// One followed channel: avatar, name with follower count, facility tags, the latest notice, and the
// unread count.
T.AbstractButton {
    id: row

    // The fields of the followed channel this row shows, one role each: a change to one field
    // updates only what shows it.
    required property int index
    required property var channelId
    required property var channelTypeId
    // Texts and lists of texts come typed, so the bindings that read them compile to native code,
    // and the facility tags repeat over the list as it comes.
    required property string channelName
    required property var subscribeCount
    required property var unreadCount
    required property list<string> hospnames
    /// The last notice without its Markdown marks; null when the channel has none.
    required property var preview
    property NotifierController controller

    readonly property bool active: controller !== null && controller.activeChannelID !== undefined
                                   && controller.activeChannelID === channelId
    readonly property int unread: unreadCount ? unreadCount : 0
    /// How loud the channel is ("all", "muted", "urgent"), followed as it changes.
    readonly property string level: controller !== null && channelId !== null && channelId !== undefined
                                    && controller.levelRevision >= 0 ? controller.channelLevel(channelId) : "all"
    readonly property string previewText: preview !== null && preview !== undefined ? preview : ""
    // False while the row waits in the list's pool: when it comes back for another channel, its
    // numbers are that channel's at once, not rolled from the last one's.
    property bool shownForItsChannel: true
    ListView.onPooled: shownForItsChannel = false
    ListView.onReused: shownForItsChannel = true
    // The new channel's tags and notice are laid out as the row comes back, not on the next frame:
    // the list places the row by its height at once, and a row growing after it shows would move
    // the rows below it under the pointer.
    Relayout {
        target: details
        active: row.shownForItsChannel
    }

    objectName: "channelRow:" + (channelId !== null && channelId !== undefined ? channelId : "")
    // What a screen reader announces for the row: the channel, then what is new in it.
    text: channelName
    Accessible.role: Accessible.ListItem
    Accessible.description: (level === "muted" ? "ปิดเสียง " : level === "urgent" ? "ด่วน " : "")
                            + (unread > 0 ? "ยังไม่ได้อ่าน " + unread + " ข่าวสาร " : "") + row.previewText
    Accessible.selected: active
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    padding: 14
    onClicked: if (controller && channelId !== null && channelId !== undefined) controller.tapChannel(channelId)

    background: Item {
        CardShadow {
            card: card
            blur: 6
            verticalOffset: 1
            color: Theme.outline
        }
        Rectangle {
            id: card
            objectName: "rowCard"
            anchors.fill: parent
            radius: 12
            color: row.active ? Theme.selectedStrong : row.pressed ? Theme.selected : Theme.surface
        }
    }

    // Anchors and positioners, not layouts: the rows are built while the list scrolls.
    contentItem: Item {
        id: content
        implicitHeight: Math.max(avatar.height, details.implicitHeight)

        AvatarWidget {
            id: avatar
            anchors.left: parent.left
            anchors.top: parent.top
            size: 52
            source: channelPicture.url
            AvatarSource {
                id: channelPicture
                seed: row.channelName
            }
        }
        Column {
            id: details
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: badge.visible ? badge.left : parent.right
            anchors.rightMargin: badge.visible ? 12 : 0
            spacing: 6

            Row {
                width: parent.width
                ThemedText {
                    id: name
                    objectName: "channelName"
                    width: Math.min(implicitWidth, parent.width - countText.implicitWidth
                                    - (levelMark.visible ? levelMark.width + 4 : 0))
                    text: row.channelName.length > 0 ? row.channelName : "[channelName]"
                    textStyle: Theme.titleSmall
                    elide: Text.ElideRight
                }
                RollingNumber {
                    id: countText
                    objectName: "subscribeCount"
                    anchors.baseline: name.baseline
                    value: row.subscribeCount ? row.subscribeCount : 0
                    rolls: row.shownForItsChannel
                    prefix: " ("
                    suffix: ")"
                    textStyle: Theme.labelMedium
                }
                Item { width: 4; height: 1; visible: levelMark.visible }
                AppIcon {
                    id: levelMark
                    objectName: "levelMark:" + row.level
                    visible: row.level !== "all"
                    anchors.verticalCenter: name.verticalCenter
                    symbol: row.level === "urgent" ? "notification_important" : "notifications_off"
                    size: 16
                    color: row.level === "urgent" ? Theme.error : Theme.secondaryText
                }
            }
            Repeater {
                // A reused row whose new channel has the same facilities keeps their tags: the
                // repeater takes an equal list as no change.
                model: row.hospnames
                Rectangle {
                    id: tagBox
                    required property string modelData
                    objectName: "hospitalTag"
                    width: Math.min(tag.implicitWidth + 12, details.width) // qmllint disable unqualified
                    height: tag.implicitHeight + 4
                    radius: 6
                    color: Theme.primaryTint
                    ThemedText {
                        id: tag
                        x: 6
                        y: 2
                        width: parent.width - 12
                        text: tagBox.modelData
                        textStyle: Theme.bodySmall
                        color: Theme.accent
                        elide: Text.ElideRight
                    }
                }
            }
            Rectangle {
                objectName: "lastMessage"
                visible: row.preview !== undefined && row.preview !== null
                width: parent.width
                height: previewLabel.implicitHeight + 12
                radius: 8
                color: Theme.surfaceMuted
                ThemedText {
                    id: previewLabel
                    x: 6
                    y: 6
                    width: parent.width - 12
                    text: row.previewText
                    textStyle: Theme.bodySmall
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    lineHeight: 1.6
                }
            }
        }
        Rectangle {
            id: badge
            objectName: "unreadBadge"
            visible: row.unread > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(height, badgeText.implicitWidth + 16)
            height: 26
            radius: height / 2
            // Urgent channels stand out; muted ones count quietly.
            color: row.level === "urgent" ? Theme.badgeUrgent : row.level === "muted" ? Theme.badgeMuted : Theme.badgeNormal
            RollingNumber {
                id: badgeText
                objectName: "unreadCount"
                anchors.centerIn: parent
                value: row.unread
                rolls: row.shownForItsChannel
                textStyle: Theme.style(14, Font.Bold, Theme.info)
            }
        }
    }
}
