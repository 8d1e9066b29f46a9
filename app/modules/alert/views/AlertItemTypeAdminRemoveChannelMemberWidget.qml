import QtQuick
import Ovu

// The row of a removal from a channel.
AlertItemBase {
    tappable: false
}
