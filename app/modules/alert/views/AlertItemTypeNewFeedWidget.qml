import QtQuick
import Ovu

// The row of new notices in a channel not read yet: a tap opens the channel.
AlertItemBase {
    tappable: true
}
