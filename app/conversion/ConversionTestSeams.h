#pragma once
// Test seams of the batch run: a stand-in for the converter's bytes (to make a conversion slow
// or failing while the run still provisions and waits on a real process), and a look at every
// converter command the run starts.

#include <QByteArray>
#include <functional>
#include <optional>

struct ConverterCommand;

void SetConverterBytesForTests(std::optional<QByteArray> bytes);
std::optional<QByteArray> ConverterBytesForTests();

void SetCommandObserverForTests(std::function<void(const ConverterCommand&)> observer);
void NotifyCommandObserver(const ConverterCommand& command);
