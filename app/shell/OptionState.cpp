/*
 * Clears a checked option by lifting auto-exclusion around setChecked(false); other states use
 * setChecked.
 */
#include "shell/OptionState.h"

#include <QRadioButton>

void SetOptionState(QRadioButton* option, bool state)
{
    if (!state && option->isChecked()) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
        return;
    }
    option->setChecked(state);
}
