#pragma once
// The main window's pointer shapes. The hourglass means a long operation is under way (a
// conversion run or a folder scan); handlers that edit the list refuse to act while it shows.

namespace Pointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
constexpr int Custom = 99;  // the window's mouse icon, the hand of HAND-M.CUR
}  // namespace Pointer
