/*
 * Builds the failure report text and shows it in a modal warning box.
 */
#include "platform/ErrorReport.h"

#include "platform/Platform.h"

#include <QApplication>

QString ErrorReportText(const QString& tagLiteral, int line, const QString& description)
{
    // The tag is joined straight to "at line ", so the tag must end with its own blank. Line
    // breaks are CR-based here.
    return description + QStringLiteral("\r\n") + tagLiteral + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") +
           QString::fromUtf16(SupportEmailAddress);
}

void ReportError(Platform& platform, const QString& tagLiteral, int line, const QString& description)
{
    // activeWindow() may be null when no window is active; the box then has no owner.
    platform.messageBox(QApplication::activeWindow(), ErrorReportText(tagLiteral, line, description),
                        QStringLiteral("Application Error"), MessageButtons::Ok, MessageIcon::Warning);
}
