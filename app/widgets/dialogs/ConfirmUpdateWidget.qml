import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ovu

// A newer (or different) version is offered: "Skip" closes, the download button downloads, checks
// and starts the installer, with the progress below. The icon opens the release notes.
Dialog {
    id: dialog

    property string version
    property string buildNumber
    readonly property UpdaterController updater: Controllers.updater
    readonly property bool busy: updater !== null && (updater.isDownloading || updater.isDownloadCompleted)

    signal done(var result)

    property bool answered: false
    function answer(result) {
        if (answered)
            return
        answered = true
        done(result)
    }

    objectName: "ConfirmUpdateWidget"
    modal: true
    anchors.centerIn: parent
    width: 500
    padding: 24
    // The dialog takes the keyboard: Escape closes it, Tab stays inside.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: answer(false)
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: 16; color: Theme.surface }

    // The top of the dialog moves the window (it has no system title bar).
    Item {
        parent: dialog.background
        width: dialog.width
        height: 150
        DragHandler {
            target: null
            onActiveChanged: if (active && dialog.Window.window) dialog.Window.window.startSystemMove()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        AppIcon {
            objectName: "updateReleaseNotesIcon"
            Layout.alignment: Qt.AlignHCenter
            symbol: "update"
            size: 100
            color: Theme.accent
            Accessible.role: Accessible.Button
            Accessible.name: "Release notes"
            TapHandler {
                onTapped: if (dialog.updater) dialog.updater.showReleaseNotes()
            }
        }
        ThemedText {
            Layout.alignment: Qt.AlignHCenter
            text: "Update Available"
            textStyle: Theme.titleLarge
        }
        ThemedText {
            objectName: "updateOffered"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "OVU Notification Services v." + dialog.version + " " + "(" + dialog.buildNumber + ")" + " is available"
            textStyle: Theme.bodyLarge
            wrapMode: Text.Wrap
        }
        ThemedText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "New version is ready to dowload, click the button below to start downloading."
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ActionButtonWidget {
                objectName: "updateSkip"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Skip"
                fillColor: Theme.surface
                textColor: Theme.accent
                borderColor: Theme.accent
                borderWidth: 1
                showLoadingIndicator: false
                pressAction: () => dialog.answer(false)
            }
            ActionButtonWidget {
                objectName: "updateDownload"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: !dialog.updater ? "Download"
                       : dialog.updater.isDownloading ? "Downloading"
                       : dialog.updater.isDownloadCompleted ? "Updating" : "Download"
                fillColor: dialog.busy ? Theme.secondaryBackground : Theme.primary
                showLoadingIndicator: false
                pressAction: () => { if (dialog.updater && !dialog.busy) dialog.updater.pressDownload() }
            }
        }
        ThemedText {
            objectName: "updateProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            horizontalAlignment: Text.AlignHCenter
            text: dialog.busy
                  ? "Downloading: " + dialog.updater.percentDownload.toFixed(2) + " % ("
                    + dialog.updater.receiveMb.toFixed(2) + " MB / " + dialog.updater.totalMb.toFixed(2) + " MB)"
                  : ""
            textStyle: Theme.bodySmall
        }
    }
}
