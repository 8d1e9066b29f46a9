#include "termination_signals.h"

void endOnTerminationSignals() {
    // The toolkit answers WM_ENDSESSION itself: it emits aboutToQuit and quits the event loop.
}
