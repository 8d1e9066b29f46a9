import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// A collapsible section of followed channels of one type: header with the backend's total, then the
// whole paged list (the screen scrolls, not the list).
ColumnLayout {
    id: section

    property NotifierController controller
    property var pages
    property string title
    property var total
    property string symbol
    property bool expanded: true
    property int channelTypeId
    /// The scrolling screen: the list asks for its next page when its end comes into view.
    property Flickable flickable

    signal toggled()

    spacing: 10

    AbstractButton {
        objectName: "sectionHeader:" + section.channelTypeId
        text: section.title + (section.total !== undefined && section.total !== null ? " (" + section.total + ")" : "")
        Accessible.description: section.expanded ? "กดเพื่อซ่อนรายการ" : "กดเพื่อแสดงรายการ"
        Layout.fillWidth: true
        implicitHeight: 44
        onClicked: section.toggled()
        contentItem: RowLayout {
            spacing: 8
            AppIcon {
                symbol: section.expanded ? "keyboard_arrow_up" : "keyboard_arrow_down"
                size: 20
                color: Theme.primaryText
            }
            ThemedText {
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: section.title + (section.total !== undefined && section.total !== null ? " (" + section.total + ")" : "")
                textStyle: Theme.titleSmall
                elide: Text.ElideRight
            }
            AppIcon {
                symbol: section.symbol
                size: 20
                color: Theme.secondary
            }
        }
    }

    // A positioner, not a layout: rows come and go while the view scrolls, and a layout that is
    // told to rearrange while it rearranges leaves them where they were.
    Column {
        objectName: "sectionBody:" + section.channelTypeId
        visible: section.expanded
        Layout.fillWidth: true
        spacing: 10

        Repeater {
            model: section.pages
            NotifierChannelItemWidget {
                width: parent.width
                controller: section.controller // qmllint disable unqualified
            }
        }
        NotifierChannelItemLoadingWidget {
            visible: section.pages && section.pages.loading
            width: parent.width
        }
        PagedListStatus {
            model: section.pages
            width: parent.width
        }
        // The end of the list: near the bottom of the view, the next page is asked for.
        Item {
            id: end
            width: parent.width
            height: 1
            readonly property bool nearView: {
                if (!section.visible || !end.parent.visible)
                    return false // a closed section loads no further pages
                if (!section.flickable)
                    return true
                const y = end.mapToItem(section.flickable.contentItem, 0, 0).y
                return y < section.flickable.contentY + section.flickable.height + 400
            }
            function check() {
                if (nearView && section.pages && !section.pages.loading
                        && (section.pages.status === PagedListModel.Ongoing
                            || section.pages.status === PagedListModel.LoadingFirstPage))
                    section.pages.loadNextPage()
            }
            // One check on the next turn of the event loop, however many reasons came in this one.
            Timer {
                id: later
                interval: 0
                onTriggered: end.check()
            }
            onNearViewChanged: later.restart()
            Connections {
                target: section.pages
                function onStatusChanged() { later.restart() }
            }
            Connections {
                target: section.flickable
                function onContentYChanged() { later.restart() }
            }
            Component.onCompleted: later.restart()
        }
    }
    // A closed section still loads (its total shows in the header, and it opens when entries come).
    Timer {
        id: firstLoad
        interval: 0
        running: true
        onTriggered: {
            if (section.pages && !section.pages.hasItemList && !section.pages.loading)
                section.pages.loadNextPage()
        }
    }
}
