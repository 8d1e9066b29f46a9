pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// The offered version's release notes: version, build, date and one line per change.
Dialog {
    id: dialog

    property string version
    property string buildNumber
    property string date
    property var changes: []

    signal done(var result)

    property bool answered: false
    function answer(result) {
        if (answered)
            return
        answered = true
        done(result)
    }

    objectName: "ReleaseNoteWidget"
    modal: true
    anchors.centerIn: parent
    width: 400
    padding: 20
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answer(null)
    background: Rectangle { radius: 16; color: Theme.surface }

    Item {
        parent: dialog.background
        width: dialog.width
        height: 100
        DragHandler {
            target: null
            onActiveChanged: if (active && dialog.Window.window) dialog.Window.window.startSystemMove()
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            ThemedText {
                Layout.fillWidth: true
                text: "Release notes"
                textStyle: Theme.titleMedium
            }
            IconButtonWidget {
                objectName: "releaseNotesClose"
                iconSource: "image://assets/icons/material/close.svg"
                Accessible.name: "Close"
                pressAction: () => dialog.answer(null)
            }
        }
        ThemedText { objectName: "releaseVersion"; text: "version: " + dialog.version }
        ThemedText { text: "build number: " + dialog.buildNumber }
        ThemedText { text: "date: " + dialog.date }
        Repeater {
            model: dialog.changes
            delegate: ThemedText {
                required property var modelData
                objectName: "releaseChange"
                Layout.fillWidth: true
                text: "● " + modelData.type + ": " + modelData.message
                wrapMode: Text.Wrap
            }
        }
    }
}
