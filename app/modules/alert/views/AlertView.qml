pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ovu

// The alert page: the filter chips, then the inbox newest first, or its empty state.
Item {
    id: view

    readonly property AlertController controller: Controllers.alerts
    /// The chips shown selected; none selected filters as "ทั้งหมด".
    property var selectedChips: ["ทั้งหมด"]

    objectName: "alertView"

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

    Flickable {
        id: chipRow
        anchors.left: panel.left
        anchors.right: panel.right
        anchors.top: panel.top
        anchors.margins: 16
        height: 32
        clip: true
        contentWidth: chips.childrenRect.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        ChoiceChipsWidget {
            id: chips
            width: 2000 // one line: the row scrolls sideways
            options: view.controller ? view.controller.chipOptions : []
            selected: view.selectedChips
            allowDeselect: true
            selectedFill: Theme.primary
            unselectedFill: Theme.tint
            changeCallback: selection => {
                view.selectedChips = selection
                if (view.controller)
                    view.controller.choiceChips = selection.length > 0 ? selection[0] : "ทั้งหมด"
            }
        }
    }

    ListView {
        id: list
        objectName: "alertList"
        anchors.left: panel.left
        anchors.right: panel.right
        anchors.top: chipRow.bottom
        anchors.topMargin: 8
        anchors.bottom: panel.bottom
        clip: true
        visible: count > 0
        model: view.controller ? view.controller.shownAlerts : null
        // No reuse: a reused row kept an answered request's state when the same request came again.
        reuseItems: false
        delegate: AlertItemWidget {
            width: list.width
            controller: view.controller
        }
        ScrollBar.vertical: ScrollBar {}
    }

    AlertEmptyWidget {
        anchors.horizontalCenter: list.horizontalCenter
        anchors.top: chipRow.bottom
        anchors.topMargin: Math.max(16, (list.height - implicitHeight) / 3)
        // Rows that show nothing (new posts all read) leave the inbox empty too.
        visible: view.controller !== null && view.controller.alerts.shownCount === 0
    }
}
