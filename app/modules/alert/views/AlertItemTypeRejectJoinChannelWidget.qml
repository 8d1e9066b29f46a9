import QtQuick
import Ovu

// The row of a rejection.
AlertItemBase {
    tappable: false
}
