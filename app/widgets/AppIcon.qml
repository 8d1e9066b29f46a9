import QtQuick
import QtQuick.Controls.impl
import Ovu

// A Material Symbols icon from the bundled set, tinted.
IconImage {
    property string symbol
    property real size: 20

    source: symbol ? "image://assets/icons/material/" + symbol + ".svg" : ""
    sourceSize.width: size; sourceSize.height: size
    width: size
    height: size
    color: Theme.icon
}
