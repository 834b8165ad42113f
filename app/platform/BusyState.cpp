/*
 * Emits busyChanged only on a real change, so repeated calls stay silent.
 */
#include "platform/BusyState.h"

void BusyState::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    emit busyChanged(busy_);
}
