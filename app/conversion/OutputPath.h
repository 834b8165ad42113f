#pragma once
// Where the PDF of one input goes: its name is the input's name with ".pdf" in place of its
// extension, in the chosen folder or beside the input.

#include <QString>

// "Cat.PSD" gives "Cat.pdf", "a.b.psd" gives "a.b.pdf", ".psd" gives ".psd.pdf".
QString OutputName(const QString& inputPath);
// The output in the folder typed in the folder box, used exactly as typed.
QString OutputPathInFolder(const QString& folderText, const QString& inputPath);
// The output beside the input.
QString OutputPathBesideInput(const QString& inputPath);
// True when both paths name one existing file, however each is spelled (links, "..", case on
// a case-blind disk), or when the texts are equal.
bool IsSameFile(const QString& first, const QString& second);
