/*
 * Keeps two process-wide settings: setters replace them and the other calls read them. One is
 * optional converter bytes, returned as stored; the other is an observer, which
 * NotifyCommandObserver calls with each command only while one is set.
 */
#include "conversion/ConversionTestSeams.h"

namespace {
std::optional<QByteArray> standIn;
std::function<void(const ConverterCommand&)> commandObserver;
}  // namespace

void SetConverterBytesForTests(std::optional<QByteArray> bytes)
{
    standIn = std::move(bytes);
}

std::optional<QByteArray> ConverterBytesForTests()
{
    return standIn;
}

void SetCommandObserverForTests(std::function<void(const ConverterCommand&)> observer)
{
    commandObserver = std::move(observer);
}

void NotifyCommandObserver(const ConverterCommand& command)
{
    if (commandObserver)
        commandObserver(command);
}
