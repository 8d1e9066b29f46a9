import QtQuick
import Ovu

// The soft shadow of a rounded card, drawn behind it: fill the card and set `blur`; the item grows
// by `blur` on every side and moves by the offsets. One shader of ours, compiled at build time, and
// no layer: the card itself is never drawn twice.
ShaderEffect {
    property Rectangle card
    property real radius: card ? card.radius : 0
    property real blur: 12
    property real verticalOffset: 0
    property real horizontalOffset: 0
    property color color: Theme.shadow
    readonly property size itemSize: Qt.size(width, height)

    anchors.fill: card
    anchors.leftMargin: horizontalOffset - blur
    anchors.rightMargin: -horizontalOffset - blur
    anchors.topMargin: verticalOffset - blur
    anchors.bottomMargin: -verticalOffset - blur
    fragmentShader: "qrc:/shaders/card_shadow.frag.qsb"
}
