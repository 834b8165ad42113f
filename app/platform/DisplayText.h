#pragma once
// The program builds some of its texts with carriage returns as line breaks (CR LF, or CR alone,
// as in "Enter file extension to load:" CR CR "(* for all files, ...)"). Qt's boxes break lines
// only at line feeds, so a text is handed to them through this.

#include <QString>

// `text` with every CR LF pair and every lone CR turned into one line feed; nothing else changes.
QString WithLineFeeds(const QString& text);
