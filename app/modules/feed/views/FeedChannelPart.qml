import QtQuick
import QtQuick.Controls
import Ovu

// The open channel's part of the feed pane: its header over its notices, newest first, with a date
// chip where the day changes, and the picture preview. Pull down to reload.
Item {
    id: part

    required property FeedController feed
    required property NotifierController notifier
    required property bool open
    required property string imageBaseUrl

    FeedContentHeaderWidget {
        id: header
        visible: part.open
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: part.feed && part.feed.isShowSearchBox ? 132 : 76
        feed: part.feed
        notifier: part.notifier
    }

    ListView {
        id: list
        objectName: "feedList"
        visible: part.open
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        clip: true
        model: part.feed ? part.feed.messagePages : null
        spacing: 0
        header: Item { width: 1; height: 12 }
        boundsBehavior: Flickable.DragOverBounds
        // Only the rows in view are built: every row kept beyond it would be moved again by
        // each notice arriving at the top. A row that leaves the view waits in a pool for the
        // next notice to show: a notice arriving at the top reuses the row that left at the
        // bottom instead of building one.
        cacheBuffer: 0
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}

        // The next page is asked for while a screen of notices, or ten of them, are still
        // below the view, so a reader scrolling down does not wait for it at the end. The
        // rows count too: the list only estimates the height of the rows it has not built.
        // Asked once the list has laid out the move, once per turn of the event loop.
        function askAhead() {
            if (!part.feed || count === 0) // qmllint disable unqualified
                return
            const last = indexAt(width / 2, contentY + height - 1)
            if (contentY + 2 * height >= originY + contentHeight || (last >= 0 && last + 10 >= count))
                part.feed.messagePages.loadNextPage() // qmllint disable unqualified
        }
        Timer {
            id: ahead
            interval: 0
            onTriggered: list.askAhead()
        }
        // A write of `running`, not a call of start(): a method looked up from a handler is
        // a new script object each time, and these run for every notice.
        onContentYChanged: ahead.running = true
        onContentHeightChanged: ahead.running = true

        onDragEnded: if (contentY < originY - 70 && part.feed) part.feed.messagePages.refresh()

        delegate: Column {
            id: entry
            required property var item
            // The day of the notice below when it is of an earlier day (a date chip between
            // them shows it), else empty: the list tells the row when its neighbour changes.
            required property string dayBelow

            width: list.width // qmllint disable unqualified
            topPadding: 6
            Accessible.role: Accessible.ListItem
            Accessible.name: notice.spokenText
            bottomPadding: 6
            // Back from the pool for another notice: that notice starts at its first part.
            ListView.onReused: notice.shownChars = notice.partChars

            FeedItemWidget {
                id: notice
                x: 16
                width: entry.width - 32
                message: entry.item
                notifier: part.notifier // qmllint disable unqualified
                imageBaseUrl: part.imageBaseUrl // qmllint disable unqualified
                onImageTapped: (source) => { preview.source = source; preview.open() }
            }
            Item {
                width: entry.width
                height: chip.visible ? chip.height + 16 : 0
                Rectangle {
                    id: chip
                    objectName: "dateChip"
                    visible: entry.dayBelow.length > 0
                    anchors.centerIn: parent
                    width: chipText.implicitWidth + 24
                    height: 26
                    radius: 13
                    color: Theme.hairline
                    ThemedText {
                        id: chipText
                        anchors.centerIn: parent
                        text: entry.dayBelow
                        textStyle: Theme.bodySmall
                    }
                }
            }
        }

        footer: Column {
            width: list.width // qmllint disable unqualified
            topPadding: 8
            bottomPadding: 40
            FeedItemLoadingWidget {
                x: 16
                width: parent.width - 32
                visible: part.feed && part.feed.messagePages.loading // qmllint disable unqualified
            }
            PagedListStatus {
                width: parent.width
                model: part.feed ? part.feed.messagePages : null // qmllint disable unqualified
            }
        }

        Connections {
            target: part.feed
            function onScrollToTop() { list.positionViewAtBeginning() }
        }
    }

    FeedImagePreview {
        id: preview
    }
}
