import QtQuick
import QtQuick.Controls
import Ovu

// A label in one of the theme's type styles.
Label {
    property var textStyle: Theme.bodyMedium

    font.family: textStyle.family
    font.pixelSize: textStyle.pixelSize
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    color: textStyle.color
}
