import QtQuick
import QtQuick.Controls
import Ovu

// "Version <version> (<build number>)" of the running client.
Label {
    textFormat: Text.PlainText
    property string version
    property string buildNumber

    objectName: "versionNumber"
    text: "Version " + version + " (" + buildNumber + ")"
    color: Theme.inkFaint
    font.pixelSize: 12
}
