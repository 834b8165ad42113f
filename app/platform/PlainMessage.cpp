/*
 * Shows an expected condition with OK only, no icon, and the derived application title.
 */
#include "platform/PlainMessage.h"

#include "platform/ApplicationIdentity.h"
#include "platform/Platform.h"

void ShowPlainMessage(Platform& platform, QWidget* owner, const QString& text)
{
    platform.messageBox(owner, text, ApplicationTitle(), MessageButtons::Ok, MessageIcon::None);
}
