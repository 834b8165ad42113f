#pragma once
// The optional skin: a Qt style sheet kept in x/o.cjs beside the program. Loading it and
// applying it are separate steps, as are the options that say how far it reaches.

#include <QString>

class QWidget;

class Skin {
public:
    // Reads the skin file; throws AppError when it cannot be read.
    void load(const QString& path);

    // Bit 0: the skin reaches every window of the program (dialogs and message boxes too),
    // not only the window it is applied to.
    int options = 0;
    // Windows opened later (dialogs, message boxes) take the skin as well.
    bool applyToNewWindows = false;
    // The hint bubbles take the skin as well.
    bool applyToToolTips = false;

    // Applies the loaded skin to `window`.
    void applyTo(QWidget* window);

    bool isLoaded() const { return loaded_; }
    const QString& styleSheet() const { return sheet_; }

private:
    QString sheet_;
    bool loaded_ = false;
};

// Re-colours `window` with the skin file x/o.cjs in `programFolder`, when there is one: the
// backgrounds of the window and of its frames, option buttons, check boxes and labels take the
// colour of button faces, then the skin is loaded into `skin` and applied everywhere.
void ApplySkin(QWidget& window, Skin& skin, const QString& programFolder);
