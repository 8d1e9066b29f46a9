import QtQuick

// A placeholder for a picture: full width, 180 high, rounded 16.
ShimmerPlaceholder {
    width: parent ? parent.width : 0
    height: 180
    radius: 16
}
