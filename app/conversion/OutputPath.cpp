/*
 * Builds output paths by swapping the input's extension for ".pdf" and joining the name with a
 * folder, and decides whether two paths name one file.
 */
#include "conversion/OutputPath.h"

#include "platform/PathHelpers.h"

#include <QFileInfo>

QString OutputName(const QString& inputPath)
{
    return StripExtension(GetFileName(inputPath)) + QStringLiteral(".pdf");
}

QString OutputPathInFolder(const QString& folderText, const QString& inputPath)
{
    return NormalizePath(folderText + NativeSeparator + OutputName(inputPath));
}

QString OutputPathBesideInput(const QString& inputPath)
{
    // The folder keeps its trailing separator; the doubled one collapses.
    return NormalizePath(GetFolderPath(inputPath) + NativeSeparator + OutputName(inputPath));
}

bool IsSameFile(const QString& first, const QString& second)
{
    if (first == second)
        return true;
    const QFileInfo a(first), b(second);
    if (!a.exists() || !b.exists())
        return false;
    const QString canonicalA = a.canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved; the emptiness check keeps two
    // unresolvable paths from comparing equal.
    return !canonicalA.isEmpty() && canonicalA == b.canonicalFilePath();
}
