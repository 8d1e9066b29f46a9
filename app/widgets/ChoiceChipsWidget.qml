import QtQuick
import QtQuick.Controls
import Ovu

// Single-choice chips in a wrapping row (gaps of 8): a tap selects that chip's label alone (a second
// tap keeps it, or with allowDeselect clears the selection), then the change callback runs with the
// selection.
Flow {
    id: chips

    property var options: []          // labels
    property var selected: []         // the selected labels (at most one)
    property var changeCallback: null // function(selection)
    property color selectedFill: Theme.primary
    property color selectedText: Theme.info
    property color unselectedFill: Theme.primaryBackground
    property color unselectedText: Theme.primaryText
    property real chipRadius: 16
    property bool allowDeselect: false

    spacing: 8

    Repeater {
        model: chips.options
        delegate: AbstractButton {
            id: chip
            required property string modelData
            readonly property bool isSelected: chips.selected.indexOf(modelData) >= 0 // qmllint disable unqualified
            objectName: "chip:" + modelData
            text: modelData
            checkable: false
            Accessible.checkable: true
            Accessible.checked: isSelected
            implicitHeight: 32
            implicitWidth: text.implicitWidth + 24
            background: Rectangle {
                radius: chips.chipRadius // qmllint disable unqualified
                color: chip.isSelected ? chips.selectedFill : chips.unselectedFill // qmllint disable unqualified
            }
            contentItem: Label {
                textFormat: Text.PlainText
                id: text
                text: chip.modelData
                color: chip.isSelected ? chips.selectedText : chips.unselectedText // qmllint disable unqualified
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                chips.selected = chips.allowDeselect && chip.isSelected ? [] : [chip.modelData] // qmllint disable unqualified
                if (chips.changeCallback)
                    chips.changeCallback(chips.selected)
            }
        }
    }
}
