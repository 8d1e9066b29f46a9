import QtQuick
import Ovu

// One notice: the sender (or the channel), the Thai date, the Markdown text (selectable; links open
// in the browser, web addresses only), the picture of an image notice, and the unread marker.
Rectangle {
    id: card

    required property var message
    property NotifierController notifier
    property string imageBaseUrl

    signal imageTapped(url source)

    readonly property var sender: message ? message.senderInfo : null
    readonly property bool senderKnown: sender !== null && sender !== undefined && !!sender.displayNameEn
    readonly property string channelName: notifier ? notifier.activeChannelName : ""
    readonly property bool isImage: message && message.contentType === "IMAGE"
    readonly property bool hasPicture: isImage && typeof message.imagePath === "string" && message.imagePath.length > 0
    // A long notice is laid out a part at a time: each "read more" adds the next part.
    readonly property int partChars: 4000
    property int shownChars: partChars
    readonly property string content: message && message.content ? message.content : ""
    readonly property bool cut: content.length > shownChars

    objectName: "feedItem:" + (message ? message.id : "")
    /// What a screen reader announces for the notice's row.
    readonly property string spokenText: (card.sender && card.sender.displayNameTh ? card.sender.displayNameTh : card.channelName) + ": "
                     + (card.isImage && card.content.length === 0 ? "รูปภาพ" : UiUtils.cleanMarkdown(card.content))
    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: Theme.primaryBackground
    border.color: Theme.hairline

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Row {
            spacing: 12
            width: parent.width
            AvatarWidget {
                size: 40
                source: senderPicture.url
                AvatarSource {
                    id: senderPicture
                    kind: card.senderKnown ? AvatarSource.Person : AvatarSource.Channel
                    seed: card.senderKnown ? card.sender.displayNameEn : card.channelName
                }
            }
            Column {
                width: parent.width - 52 - (badge.visible ? badge.width + 8 : 0)
                ThemedText {
                    objectName: "feedSender"
                    width: parent.width
                    text: card.sender && card.sender.displayNameTh ? card.sender.displayNameTh
                          : (card.channelName ? card.channelName : "{username}")
                    textStyle: Theme.titleSmall
                    elide: Text.ElideRight
                }
                ThemedText {
                    objectName: "feedDate"
                    text: card.message && card.message.createdAt ? ThaiDates.formatThaiDate(card.message.createdAt) : ""
                    textStyle: Theme.labelSmall
                }
            }
        }

        // The text: on a light grey panel for a text notice, plain above the picture of an image notice.
        Rectangle {
            width: parent.width
            height: markdown.implicitHeight + (card.isImage ? 0 : 20) + (more.visible ? more.height : 0)
            radius: 8
            color: card.isImage ? "transparent" : Theme.surfaceMuted
            visible: !card.isImage || card.content.length > 0
            TextEdit {
                id: markdown
                objectName: "feedContent"
                x: card.isImage ? 0 : 10
                y: card.isImage ? 0 : 10
                width: parent.width - 2 * x
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                // The notice's Markdown, converted with HTML inside it shown as text.
                textFormat: TextEdit.RichText
                text: UiUtils.noticeHtml(card.content, card.shownChars, Theme.link)
                // A picture of the text that has loaded makes room for itself; this draws it there.
                onImplicitHeightChanged: UiUtils.redrawText(markdown)
                font.family: Theme.family
                font.pixelSize: 14
                color: Theme.primaryText
                selectionColor: Theme.selectedStrong
                selectedTextColor: Theme.primaryText
                onLinkActivated: (link) => UiUtils.openLink(link)
                HoverHandler {
                    cursorShape: markdown.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor
                }
            }
            ThemedText {
                id: more
                objectName: "feedReadMore"
                visible: card.cut
                anchors.top: markdown.bottom
                x: markdown.x
                topPadding: 4
                bottomPadding: 4
                text: "อ่านเพิ่มเติม"
                textStyle: Theme.labelMedium
                color: Theme.secondary
                TapHandler { onTapped: card.shownChars += card.partChars }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        Item {
            objectName: "feedPicture"
            visible: card.isImage
            width: parent.width
            height: visible ? (picture.status === Image.Ready
                               ? Math.min(360, picture.implicitHeight * Math.min(1, width / Math.max(1, picture.implicitWidth)))
                               : (picture.status === Image.Error || !card.hasPicture ? 48 : 180)) : 0
            ShimmerPlaceholder {
                anchors.fill: parent
                radius: 8
                visible: picture.status === Image.Loading
            }
            // A picture drawn for a white page (a transparent scan or chart) stays readable in the dark.
            Rectangle {
                x: (parent.width - picture.paintedWidth) / 2
                y: (parent.height - picture.paintedHeight) / 2
                width: picture.paintedWidth
                height: picture.paintedHeight
                radius: 4
                color: Theme.pictureBacking
                visible: picture.visible && Theme.dark
            }
            Image {
                id: picture
                anchors.fill: parent
                source: card.hasPicture ? UiUtils.noticePicture(card.imageBaseUrl + "/" + card.message.imagePath) : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
                TapHandler {
                    onTapped: card.imageTapped(picture.source)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            AppIcon {
                objectName: "feedPictureError"
                anchors.centerIn: parent
                visible: picture.status === Image.Error || !card.hasPicture
                symbol: "broken_image"
                size: 32
                color: Theme.error
            }
        }
    }

    Rectangle {
        id: badge
        objectName: "unreadMarker"
        visible: card.notifier && card.message ? card.notifier.isToShowNewMessageWidget(card.message.id ? card.message.id : "") : false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        width: badgeRow.implicitWidth + 16
        height: 26
        radius: 8
        color: Theme.selected
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 4
            AppIcon { symbol: "mark_email_unread"; size: 16; color: Theme.secondary }
            ThemedText { text: "ยังไม่ได้อ่าน"; textStyle: Theme.bodySmall; color: Theme.secondary }
        }
    }
}
