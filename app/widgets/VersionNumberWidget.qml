import QtQuick
import QtQuick.Controls

// "Version <version> (<build number>)" of the running client.
Label {
    textFormat: Text.PlainText
    property string version
    property string buildNumber

    objectName: "versionNumber"
    text: "Version " + version + " (" + buildNumber + ")"
    color: "#9ca3af"
    font.pixelSize: 12
}
