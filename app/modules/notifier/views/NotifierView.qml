import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Ovu

// The followed channels: welcome banner, heading with "create group", search, then the internal and
// the public section. Pull down to reload both.
Item {
    id: view

    readonly property NotifierController controller: Controllers.notifier

    objectName: "notifierView"

    CardShadow {
        visible: view.Window.window && view.Window.window.width >= 1124
        card: panel
        blur: 12
        color: Theme.outline
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.topMargin: 8
        radius: 16
        color: Theme.primaryBackground
        // Square lower corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: Theme.primaryBackground
        }
    }

    // A tap outside a field takes the keyboard focus away.
    TapHandler {
        onTapped: view.forceActiveFocus()
    }

    // One list: the welcome banner, the heading and the search as its header, then the internal and
    // the public section. Only the rows in view (and a margin) are built.
    ListView {
        id: list
        objectName: "notifierList"
        anchors.fill: panel
        clip: true
        spacing: 10
        // Only the rows in view are built: a notice that moves a channel to the top moves every row
        // kept beyond the view too. A row that leaves the view waits in a pool for the next one to
        // show: a notice that moves a channel from far below to the top reuses a row instead of
        // building one.
        cacheBuffer: 0
        reuseItems: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        model: view.controller ? view.controller.followedSections : null

        // While the pointer is over the list no row moves under it: a notice changes its row in
        // place, and the order catches up when the pointer leaves or rests.
        HoverHandler {
            onHoveredChanged: if (view.controller) view.controller.setPointerOverList(hovered)
            onPointChanged: if (hovered && view.controller) view.controller.pointerMovedOverList(point.scenePosition)
        }

        // A section's next page is asked for while its end is still a few rows below the view, so
        // a reader scrolling down does not wait for it there. Asked once the list has laid out a
        // change, once per turn of the event loop: a burst of notices moves rows many times a
        // frame. A write of `running`, not a call of start(): a method looked up from a handler
        // is a new script object each time.
        function fetchAhead() {
            const last = indexAt(width / 2, contentY + height - 1)
            if (last >= 0 && model)
                model.fetchAhead(last, 4)
        }
        Timer {
            id: ahead
            interval: 0
            onTriggered: list.fetchAhead()
        }
        onContentYChanged: ahead.running = true
        onCountChanged: ahead.running = true

        // How far the list is pulled down beyond its top.
        readonly property real pulled: originY - contentY
        onDragEnded: if (pulled > 70 && view.controller) view.controller.refreshBoth()

        header: Item {
            id: top
            readonly property NotifierController controller: view.controller // qmllint disable unqualified
            width: ListView.view.width
            height: column.implicitHeight + 16 + 14

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 14

                // Welcome banner.
                Rectangle {
                    objectName: "welcomeBanner"
                    Layout.fillWidth: true
                    implicitHeight: 150
                    radius: 16
                    clip: true
                    color: Theme.primary
                    Image {
                        anchors.fill: parent
                        source: "image://assets/images/BannerBG.png"
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        verticalAlignment: Image.AlignTop
                        // The banner's rounded corners (the software renderer draws no shaders).
                        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                        layer.effect: RoundedMask { radius: 16 }
                    }
                    // White lines with a soft shadow.
                    Column {
                        anchors.left: parent.left
                        anchors.right: reader.left
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 20
                        spacing: 2
                        ThemedText {
                            text: "ยินดีต้อนรับสู่"
                            textStyle: Theme.bodyMedium
                            color: Theme.info
                            style: Text.Raised
                            styleColor: Theme.textShadow
                        }
                        ThemedText {
                            objectName: "bannerTitle"
                            width: parent.width
                            text: "OVU Notification Services"
                            textStyle: Theme.style(18, Font.Bold, Theme.info)
                            // On one line, never broken inside a word: a narrow banner draws it smaller.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 11
                            style: Text.Raised
                            styleColor: Theme.textShadow
                        }
                        ThemedText {
                            width: parent.width
                            text: "กดติดตามข่าวสารที่คุณสนใจ \nเพื่อไม่พลาดการแจ้งเตือนสำคัญ"
                            textStyle: Theme.bodySmall
                            color: Theme.info
                            wrapMode: Text.WordWrap
                            style: Text.Raised
                            styleColor: Theme.textShadow
                        }
                    }
                    Image {
                        id: reader
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.rightMargin: 8
                        // The words keep 230 pixels of the banner: a narrow one draws the reader
                        // smaller, and none when too small to see.
                        width: Math.min(130, Math.max(0, parent.width - 230))
                        height: 130
                        visible: width >= 72
                        source: "image://assets/images/ReaderImage.png"
                        asynchronous: true
                        fillMode: Image.PreserveAspectFit
                    }
                }

                // Heading with the create-group button.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Theme.tertiaryTint
                        Image {
                            anchors.centerIn: parent
                            source: "image://assets/images/FolderBookmark.png"
                            asynchronous: true
                            sourceSize.width: 22; sourceSize.height: 22
                        }
                    }
                    ThemedText {
                        objectName: "notifierHeading"
                        text: "กลุ่มข่าวสารที่ติดตาม"
                        textStyle: Theme.titleMedium
                        Layout.fillWidth: true
                        // A narrow pane breaks it between words rather than cutting it short.
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Button {
                        objectName: "createChannelButton"
                        text: "สร้างกลุ่ม"
                        onClicked: Sheets.openCreateChannel()
                        flat: true
                        icon.source: "image://assets/images/maps_ugc.png"
                        icon.color: "transparent"
                        font.family: Theme.family
                        background: Rectangle {
                            radius: 10
                            color: Theme.primaryBackground
                            border.color: Theme.accent
                            border.width: 1
                        }
                    }
                }

                // Search.
                TextField {
                    Accessible.name: placeholderText
                    id: search
                    objectName: "notifierSearch"
                    Layout.fillWidth: true
                    placeholderText: "ค้นหากลุ่ม"
                    font.family: Theme.family
                    font.pixelSize: 14
                    leftPadding: 36
                    text: top.controller ? top.controller.searchText : ""
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextEdited: {
                        top.controller.searchText = text
                        top.controller.onSearchBox()
                    }
                    background: Rectangle {
                        radius: 10
                        color: Theme.surfaceMuted
                        border.color: search.activeFocus ? Theme.secondary : "transparent"
                    }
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
        }
        footer: Item { width: 1; height: 12 }

        delegate: DelegateChooser {
            role: "kind"
            DelegateChoice {
                roleValue: SectionedListModel.Header
                delegate: DelegateChooser {
                    role: "section"
                    DelegateChoice {
                        roleValue: 0
                        InternalChannelNotiferListWidget {
                            objectName: "internalSection"
                            x: 16
                            width: ListView.view.width - 32
                            controller: view.controller // qmllint disable unqualified
                        }
                    }
                    DelegateChoice {
                        roleValue: 1
                        PublicChannelNotiferListWidget {
                            objectName: "publicSection"
                            x: 16
                            width: ListView.view.width - 32
                            controller: view.controller // qmllint disable unqualified
                        }
                    }
                }
            }
            DelegateChoice {
                roleValue: SectionedListModel.Entry
                NotifierChannelItemWidget {
                    x: 16
                    width: ListView.view.width - 32
                    controller: view.controller // qmllint disable unqualified
                }
            }
            DelegateChoice {
                roleValue: SectionedListModel.Footer
                ChannelSectionFooter {
                    x: 16
                    width: ListView.view.width - 32
                }
            }
        }

        // A closed section still loads its first page (its total shows in its header, and it opens
        // when entries come); an open one asks from its footer.
        Component.onCompleted: {
            if (!view.controller)
                return
            for (const pages of [view.controller.internalChannelPages, view.controller.publicChannelPages])
                if (!pages.hasItemList && !pages.loading)
                    pages.loadNextPage()
        }
    }

    // Pull-to-refresh indicator.
    Rectangle {
        x: panel.x + (panel.width - width) / 2
        y: panel.y + 2 * list.pulled - 44
        visible: list.pulled > 8
        width: 36
        height: 36
        radius: 18
        color: Theme.primaryBackground
        border.color: Theme.tertiary
        border.width: 2.5
        AppIcon {
            anchors.centerIn: parent
            symbol: "refresh"
            size: 20
            color: Theme.tertiary
            rotation: list.pulled * 3
        }
    }
}
