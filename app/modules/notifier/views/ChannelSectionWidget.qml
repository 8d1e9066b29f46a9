import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The header row of a collapsible section of followed channels of one type: its title with the
// backend's total; a press opens or closes the section.
AbstractButton {
    id: section

    property NotifierController controller
    property string title
    property var total
    property string symbol
    property bool expanded: true
    property int channelTypeId

    signal toggled()

    objectName: "sectionHeader:" + section.channelTypeId
    text: section.title + (section.total !== undefined && section.total !== null ? " (" + section.total + ")" : "")
    Accessible.description: section.expanded ? "กดเพื่อซ่อนรายการ" : "กดเพื่อแสดงรายการ"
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
            text: section.text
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
