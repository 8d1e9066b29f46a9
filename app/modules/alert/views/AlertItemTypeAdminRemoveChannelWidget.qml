import QtQuick
import Ovu

// The row of a closed channel.
AlertItemBase {
    tappable: false
}
