import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The paged list's standard indicators: a failed first page (with "Try Again"), a failed further
// page (tap to try again) and an empty first page.
Item {
    id: indicators

    property var model

    readonly property int status: model ? model.status : PagedListModel.LoadingFirstPage

    implicitWidth: parent ? parent.width : 300
    implicitHeight: visible ? column.implicitHeight + 32 : 0
    visible: status === PagedListModel.FirstPageError || status === PagedListModel.NextPageError
             || status === PagedListModel.Empty

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 8

        ThemedText {
            objectName: "pagedListTitle"
            visible: indicators.status !== PagedListModel.NextPageError
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: indicators.status === PagedListModel.Empty ? "No items found" : "Something went wrong"
            textStyle: Theme.titleMedium
        }
        ThemedText {
            objectName: "pagedListMessage"
            visible: indicators.status !== PagedListModel.NextPageError
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: indicators.status === PagedListModel.Empty
                  ? "The list is currently empty."
                  : "The application has encountered an unknown error.\nPlease try again later."
            textStyle: Theme.labelMedium
        }
        Button {
            objectName: "pagedListTryAgain"
            visible: indicators.status === PagedListModel.FirstPageError
            Layout.alignment: Qt.AlignHCenter
            text: "Try Again"
            icon.source: "image://assets/icons/material/refresh.svg"
            onClicked: indicators.model.retryLastFailedRequest()
        }
        AbstractButton {
            objectName: "pagedListRetryTile"
            visible: indicators.status === PagedListModel.NextPageError
            Layout.fillWidth: true
            implicitHeight: tile.implicitHeight + 16
            onClicked: indicators.model.retryLastFailedRequest()
            contentItem: ColumnLayout {
                id: tile
                spacing: 4
                ThemedText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Something went wrong. Tap to try again."
                    textStyle: Theme.bodyMedium
                }
                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "refresh"
                    size: 16
                }
            }
        }
    }
}
