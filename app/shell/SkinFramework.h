#pragma once
// The optional skin: a Qt style sheet kept in x/o.cjs beside the program. Loading it and
// applying it are separate steps, as are the options that say how far it reaches.

#include <QString>

class QWidget;

class SkinFramework {
public:
    // Reads the skin file; throws AppError when it cannot be read.
    void LoadSkin(const QString& path, const QString& section);

    // Bit 0: the skin reaches every window of the program (dialogs and message boxes too),
    // not only the window it is applied to.
    int Options = 0;
    // Windows opened later (dialogs, message boxes) take the skin as well.
    bool ApplyToNewWindows = false;
    // The hint bubbles take the skin as well.
    bool ApplyToToolTips = false;

    // Applies the loaded skin to `window`.
    void ApplyWindow(QWidget* window);

    bool IsLoaded() const { return loaded_; }
    const QString& StyleSheet() const { return sheet_; }

private:
    QString sheet_;
    bool loaded_ = false;
};

// Re-colours the window with the skin file beside the program, when there is one.
class Form1;
void ApplySkin(Form1& form);
