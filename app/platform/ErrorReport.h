#pragma once
// The one report an unexpected failure gets: what failed, in which handler and at which numbered
// step, and whom to send a screenshot of it.

#include <QString>

class Platform;

// The support address that every report names.
inline constexpr char16_t SupportEmailAddress[] = u"support@quarnell.example";

// The report's text: description, CR LF, the handler's tag literal, "at line ", the line,
// CR CR, and the request to e-mail a screenshot.
QString ErrorReportText(const QString& tagLiteral, int line, const QString& description);

// Shows the report in a modal box titled "Application Error" with the warning icon, over the
// active window.
void ReportError(Platform& platform, const QString& tagLiteral, int line, const QString& description);
