/*
 * Passes the text to the platform's message box, titled with ApplicationTitle().
 */
#include "shell/PlainMessage.h"

#include "platform/Platform.h"
#include "shell/ApplicationIdentity.h"

void ShowPlainMessage(QWidget* owner, const QString& text)
{
    platform().messageBox(owner, text, ApplicationTitle(), MessageButtons::Ok, MessageIcon::None);
}
