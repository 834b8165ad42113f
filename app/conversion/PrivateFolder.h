#pragma once
// A folder that only the current user can reach, for files the program later runs: a folder
// that someone else could write to (or point elsewhere) would let them swap what gets run.

#include <QString>
#include <optional>

// Creates `path` with owner-only rights (0700) when it is missing. An existing folder is used
// only when it is a real folder (not a symbolic link) that belongs to `expectedOwner` (the
// effective user when none is given); rights
// for group or others are taken away. Throws AppError naming the folder otherwise.
// On Windows the per-user temporary folder already keeps other users out, so only the
// "is a folder" check applies there.
void EnsurePrivateFolder(const QString& path, std::optional<unsigned> expectedOwner = std::nullopt);
