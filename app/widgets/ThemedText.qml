import QtQuick
import Ovu

// A label in one of the theme's type styles. Its text is plain text: names, titles and notices from
// the network are shown as they are, never read as markup (no pictures fetched, no links). A plain
// Qt Quick text, not a Controls label: its font is all set here, and it costs less in list rows.
Text {
    property var textStyle: Theme.bodyMedium

    textFormat: Text.PlainText

    font.family: textStyle.family
    font.pixelSize: textStyle.pixelSize
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    color: textStyle.color
}
