import QtQuick

// Shows its source (an image, or an item's layer) with the corners rounded to `radius`, edges
// smoothed. A shader of ours, compiled at build time; the software renderer draws no shaders, so
// users of this hide it there and show the source as it is.
ShaderEffect {
    property variant source
    property real radius: 0
    readonly property size itemSize: Qt.size(width, height)

    fragmentShader: "qrc:/shaders/rounded_mask.frag.qsb"
}
