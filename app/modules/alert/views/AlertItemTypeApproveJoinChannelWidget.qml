import QtQuick
import Ovu

// The row of an approval: a tap opens the channel.
AlertItemBase {
    tappable: true
}
