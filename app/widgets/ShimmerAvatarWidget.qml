import QtQuick

// A round placeholder for an avatar of the given size.
ShimmerPlaceholder {
    property real size: 40
    width: size
    height: size
    radius: size / 2
}
