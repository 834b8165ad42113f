#pragma once
// What the progress bar shows while one converter run goes on: after a grace period of rounds a
// "Please wait.. N" counter, and a bar value that creeps forward a little every so many rounds,
// never past the share of the bar that belongs to the document being converted.

#include <QString>
#include <QtGlobal>
#include <optional>

// Rounds before the bar starts to show that a run takes long.
inline constexpr int WaitGraceRounds = 50;
// Rounds between two steps of the creeping bar value.
inline constexpr int WaitCreepRounds = 150;

// Rounds to the nearest 32-bit integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values beyond the 32-bit range are held at its ends; NaN gives 0.
qint32 BankersRound(double value);

// The bar text during a long wait: the caller's text, ", " when that is not empty, then
// "Please wait.. " and the number of rounds since the grace period ended.
QString WaitText(const QString& callerText, int roundsPastGrace);

// The bar value after `steps` creep steps for a document whose share of the bar starts at
// `value`. With `count` (documents in the run) a step is a tenth of one document's share and the
// value stops short of the next document's start; without it a step is a tenth of what is left
// and the value stops short of 100. The result always lies within 0..100.
// A count below 1 cannot give a share and is treated as no count.
double CreepingBarValue(qint32 value, std::optional<qint32> count, int steps);
