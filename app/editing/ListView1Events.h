#pragma once
// Turns the Qt events of the file list into the list handlers of the main window: key presses,
// mouse presses, moves and releases, double-clicks and item clicks.

class Form1;

// Installs the routing on the window's list; the router lives as long as the window.
void ConnectListView1Handlers(Form1& form);

// The key code of the list's key handler for a Qt key: Delete is 46, Backspace 8, letters and
// digits their upper-case character code; any other key 0.
int ListKeyCode(int qtKey);
