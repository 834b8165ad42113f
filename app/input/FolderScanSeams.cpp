#include "input/FolderScanSeams.h"

#include <utility>

namespace {
// Short enough that the window answers at once, long enough that pumping costs nothing
// measurable on a large tree (see bench/scan).
int pumpIntervalMs = 15;
FolderReadFault readFault;
}  // namespace

int ScanPumpIntervalMs()
{
    return pumpIntervalMs;
}

void SetScanPumpIntervalMs(int milliseconds)
{
    pumpIntervalMs = milliseconds < 0 ? 0 : milliseconds;
}

void SetFolderReadFault(FolderReadFault fault)
{
    readFault = std::move(fault);
}

const FolderReadFault& CurrentFolderReadFault()
{
    return readFault;
}
