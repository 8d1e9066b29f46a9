import QtQuick
import Ovu

// The end of an open section: the loading rows while a page is on its way and the list's
// indicators. The list view builds it only when it comes into view: then the next page is asked
// for, unless the list's look-ahead asked already.
Column {
    id: footer

    required property var list

    spacing: 10
    bottomPadding: 5
    // Not a row to announce: its indicators speak for themselves.
    Accessible.ignored: true

    NotifierChannelItemLoadingWidget {
        visible: footer.list && footer.list.loading
        width: parent.width
    }
    PagedListStatus {
        model: footer.list
        width: parent.width
    }

    readonly property bool due: footer.list !== null && !footer.list.loading
                                && (footer.list.status === PagedListModel.Ongoing
                                    || footer.list.status === PagedListModel.LoadingFirstPage)
    // One request on the next turn of the event loop, however many reasons came in this one.
    Timer {
        id: later
        interval: 0
        onTriggered: if (footer.due) footer.list.loadNextPage()
    }
    onDueChanged: later.restart()
    Component.onCompleted: later.restart()
    ListView.onReused: later.restart()
}
