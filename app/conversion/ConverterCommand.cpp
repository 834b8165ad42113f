/*
 * Builds a converter command as a program plus an argument list. A parallel flag list records
 * which arguments are paths, and commandLine turns them into one line for reading, with the
 * program and the flagged arguments in quotes.
 */
#include "conversion/ConverterCommand.h"

namespace {
QString inQuotes(const QString& text)
{
    return u'"' + text + u'"';
}
}  // namespace

void ConverterCommand::addWord(const QString& word)
{
    arguments << word;
    quoted << false;
}

void ConverterCommand::addPath(const QString& path)
{
    arguments << path;
    quoted << true;
}

QString ConverterCommand::commandLine() const
{
    QString line = inQuotes(program);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A flag list shorter than the arguments, as when arguments are appended directly, leaves
        // the remaining arguments bare.
        const bool inQuotesHere = i < quoted.size() && quoted[i];
        line += u' ' + (inQuotesHere ? inQuotes(arguments[i]) : arguments[i]);
    }
    return line;
}

ConverterCommand PdfConversionCommand(const QString& converter, const QString& output,
                                      const QString& input)
{
    ConverterCommand command;
    command.program = converter;
    command.addWord(QStringLiteral("-out"));
    command.addWord(QStringLiteral("pdf"));
    command.addWord(QStringLiteral("-o"));
    command.addPath(output);
    command.addPath(input);
    return command;
}
