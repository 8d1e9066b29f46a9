import QtQuick
import QtQuick.Controls
import Ovu

// One tab of the directory: a search box over the paged list of channels of one type. Pull down to
// reload this list only.
Item {
    id: page

    property ChannelController controller
    property int channelTypeId
    property var pages
    property string searchText

    signal searchEdited(string text)

    TextField {
        Accessible.name: placeholderText
        id: search
        objectName: "directorySearch:" + page.channelTypeId
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        placeholderText: "ค้นหากลุ่ม"
        font.family: Theme.family
        font.pixelSize: 14
        leftPadding: 36
        text: page.searchText
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeySearch
        onTextEdited: page.searchEdited(text)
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
        id: list
        objectName: "directoryList:" + page.channelTypeId
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: search.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        clip: true
        spacing: 12
        model: page.pages
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        onDragEnded: if (contentY < -70 && page.pages) page.pages.refresh()

        delegate: ChannelTitle {
            width: ListView.view.width - 32
            x: 16
            controller: page.controller // qmllint disable unqualified
        }

        footer: Column {
            width: ListView.view.width
            topPadding: 12
            bottomPadding: 40
            SubscribeItemLoadingWidget {
                x: 16
                width: parent.width - 32
                visible: page.pages !== null && page.pages.loading // qmllint disable unqualified
            }
            PagedListStatus {
                model: page.pages // qmllint disable unqualified
                width: parent.width
            }
        }

        // Near the end, the next page is asked for.
        onContentYChanged: later.restart()
        onCountChanged: later.restart()
        Timer {
            id: later
            interval: 0
            onTriggered: {
                const pages = page.pages
                if (!pages || pages.loading || !page.visible)
                    return
                const nearEnd = list.contentY + list.height > list.contentHeight - 400
                if (pages.status === PagedListModel.LoadingFirstPage
                        || (pages.status === PagedListModel.Ongoing && nearEnd))
                    pages.loadNextPage()
            }
        }
        Connections {
            target: page.pages
            function onStatusChanged() { later.restart() }
        }
        Component.onCompleted: later.restart()
    }
    onVisibleChanged: later.restart()

    // Pull-to-refresh indicator.
    Rectangle {
        x: (list.width - width) / 2
        y: list.y - list.contentY - 44 - list.originY
        visible: list.contentY - list.originY < -8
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
            rotation: -list.contentY * 3
        }
    }
}
