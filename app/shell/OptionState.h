#pragma once
// Sets an option button's state from code. Option buttons in one frame exclude each other, yet a
// stored state may clear both, which a plain setChecked(false) refuses to do.

class QRadioButton;

void SetOptionState(QRadioButton* option, bool state);
