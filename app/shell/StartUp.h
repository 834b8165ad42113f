#pragma once
// Start-up: dresses the main window and restores the user's choices before it is shown. Each
// numbered step that fails is reported and start-up goes on with the next.

class AppContext;
class MainWindow;

void StartUp(MainWindow& window, AppContext& app);
