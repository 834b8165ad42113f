#pragma once
// One start of the converter: the program and its arguments, which are handed to the system as
// a list (no shell ever re-reads them), plus the same command as one line of text for reports.

#include <QList>
#include <QString>
#include <QStringList>

struct ConverterCommand {
    QString program;
    QStringList arguments;
    // Parallel to `arguments`: true for the pieces the text form puts in quotes (paths).
    // Missing entries count as false.
    QList<bool> quoted;

    // Appends an argument written bare in the text form (options, fixed words).
    void addWord(const QString& word);
    // Appends an argument written in quotes in the text form (file paths).
    void addPath(const QString& path);

    // The command as one line: the program in quotes, then each argument, paths in quotes.
    // The quotes are not escaped: the line is for people to read, never to be run.
    QString commandLine() const;
};

// The converter's command for one document: `"converter" -out pdf -o "output" "input"`.
ConverterCommand PdfConversionCommand(const QString& converter, const QString& output,
                                      const QString& input);
