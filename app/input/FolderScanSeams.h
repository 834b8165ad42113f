#pragma once
// Knobs of the folder scan that tests and the benchmark turn. The program never changes them.

#include <QString>
#include <functional>

// How often the scan lets pending window events run: at most once per interval. Zero lets them
// run at every point where the scan offers to (each folder opened, each sub-folder looked at,
// each folder added, each file listed), which tests use to act in the middle of a scan.
int ScanPumpIntervalMs();
void SetScanPumpIntervalMs(int milliseconds);

// A fault injected into reading a folder: called with the folder's path before the folder is
// opened or listed, it returns an errno value (EACCES, ENOENT, EIO, ...) to fail with, or 0 to
// read the folder normally. Root reads every folder, so tests make one unreadable this way.
using FolderReadFault = std::function<int(const QString& folder)>;
void SetFolderReadFault(FolderReadFault fault);
const FolderReadFault& CurrentFolderReadFault();
