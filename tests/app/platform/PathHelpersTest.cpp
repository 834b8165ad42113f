// The pure path functions, one table per function. Every table is written with Windows
// separators and runs twice: as written with "\" as the separator, and mirrored ("\" and "/"
// swapped) with "/" as the separator, so that the "other" slash stays an ordinary character in
// both runs. The network-path rule of NormalizePath differs between the two and has its own tables.

#include "platform/PathHelpers.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* input;
    const char16_t* expected;
};

QString mirrored(QString text)
{
    for (QChar& c : text) {
        if (c == u'\\')
            c = u'/';
        else if (c == u'/')
            c = u'\\';
    }
    return text;
}

class PathTable : public ::testing::TestWithParam<QChar> {
protected:
    // The case in the form that fits the separator under test.
    QString form(const char16_t* text) const
    {
        const QString written = QString::fromUtf16(text);
        return GetParam() == u'\\' ? written : mirrored(written);
    }

    template <typename Function>
    void runTable(const std::vector<Case>& table, Function function) const
    {
        for (const Case& c : table) {
            const QString input = form(c.input);
            EXPECT_EQ(function(input, GetParam()), form(c.expected)) << "input: " << input.toStdString();
        }
    }
};

const std::vector<Case> fileNameCases = {
    {u"C:\\Photos\\a.psd", u"a.psd"},
    {u"a.psd", u"a.psd"},
    {u"C:\\Photos\\", u""},
    {u"", u""},
    {u"\\", u""},
    {u"\\\\server\\share\\x.psd", u"x.psd"},
    {u"C:\\Photos\\two words.psd", u"two words.psd"},
    {u"C:\\a/b.psd", u"a/b.psd"},       // the other slash is part of the name
    {u"a/b/c", u"a/b/c"},
    {u"C:\\Photos\\.psd", u".psd"},
};

const std::vector<Case> folderPathCases = {
    {u"C:\\Photos\\a.psd", u"C:\\Photos\\"},
    {u"C:\\a.psd", u"C:\\"},
    {u"a.psd", u""},
    {u"", u""},
    {u"C:\\Photos\\", u"C:\\Photos\\"},
    {u"\\", u"\\"},
    {u"\\\\server\\share\\x.psd", u"\\\\server\\share\\"},
    {u"C:\\a/b\\c.psd", u"C:\\a/b\\"},
    {u"a/b/c.psd", u""},
};

// StripExtension takes no separator; its table still runs in both forms, since a "." inside a
// folder name counts as well (the last "." of the whole argument).
const std::vector<Case> stripExtensionCases = {
    {u"", u""},
    {u"a.b.psd", u"a.b"},
    {u".psd", u".psd"},
    {u"name.", u"name"},
    {u"name", u"name"},
    {u"a.psd", u"a"},
    {u"x.PSD", u"x"},
    {u"..", u"."},
    {u"C:\\Photos\\a.psd", u"C:\\Photos\\a"},
    {u"C:\\dir.v2\\name", u"C:\\dir"},
};

// Paths that do not start with a separator: the same rule for both separators.
const std::vector<Case> normalizeCases = {
    {u"", u""},
    {u"a", u"a"},
    {u"C:\\Photos\\a.psd", u"C:\\Photos\\a.psd"},
    {u"C:\\\\Photos\\a.psd", u"C:\\Photos\\a.psd"},
    {u"a\\\\\\b", u"a\\\\b"},              // a run of 3 becomes 2
    {u"a\\\\\\\\b", u"a\\\\b"},            // 4 becomes 2
    {u"a\\\\\\\\\\b", u"a\\\\\\b"},        // 5 becomes 3
    {u"a\\\\b\\\\c\\\\", u"a\\b\\c\\"},
    {u"C:\\Photos\\\\", u"C:\\Photos\\"},
    {u"a//b", u"a//b"},                    // the other slash is never collapsed
    {u"a/\\\\/b", u"a/\\/b"},
};

}  // namespace

TEST_P(PathTable, GetFileNameTakesTheTextAfterTheLastSeparator)
{
    runTable(fileNameCases, [](const QString& p, QChar s) { return GetFileName(p, s); });
}

TEST_P(PathTable, GetFolderPathKeepsTheTextUpToAndIncludingTheLastSeparator)
{
    runTable(folderPathCases, [](const QString& p, QChar s) { return GetFolderPath(p, s); });
}

TEST_P(PathTable, StripExtensionCutsAtTheLastDotUnlessItIsTheFirstCharacter)
{
    runTable(stripExtensionCases, [](const QString& p, QChar) { return StripExtension(p); });
}

TEST_P(PathTable, NormalizePathCollapsesEachPairOfSeparatorsOnce)
{
    runTable(normalizeCases, [](const QString& p, QChar s) { return NormalizePath(p, s); });
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, PathTable, ::testing::Values(QChar(u'\\'), QChar(u'/')),
                         [](const auto& info) {
                             return std::string(info.param == u'\\' ? "Backslash" : "Slash");
                         });

TEST(NormalizePathRoot, WithBackslashALeadingRunBecomesANetworkPathPrefix)
{
    const std::vector<Case> table = {
        {u"\\\\server\\share", u"\\\\server\\share"},
        {u"\\x", u"\\\\x"},
        {u"\\\\\\x", u"\\\\x"},
        {u"\\\\\\\\x\\\\y", u"\\\\x\\y"},
        {u"\\\\server\\\\\\share", u"\\\\server\\\\share"},
        {u"\\", u"\\\\"},
        {u"\\\\", u"\\\\"},
        {u"\\\\\\\\\\", u"\\\\"},
        {u"\\//x", u"\\\\//x"},
    };
    for (const Case& c : table) {
        const QString input = QString::fromUtf16(c.input);
        EXPECT_EQ(NormalizePath(input, u'\\'), QString::fromUtf16(c.expected)) << input.toStdString();
    }
}

TEST(NormalizePathRoot, WithSlashALeadingRunBecomesASingleRoot)
{
    const std::vector<Case> table = {
        {u"/x", u"/x"},
        {u"//x", u"/x"},
        {u"///x//y", u"/x/y"},
        {u"/a///b", u"/a//b"},
        {u"/", u"/"},
        {u"////", u"/"},
        {u"/\\\\x", u"/\\\\x"},
    };
    for (const Case& c : table) {
        const QString input = QString::fromUtf16(c.input);
        EXPECT_EQ(NormalizePath(input, u'/'), QString::fromUtf16(c.expected)) << input.toStdString();
    }
}

TEST(PathHelpersDefaults, TheDefaultSeparatorIsTheSystemOne)
{
#ifdef Q_OS_WIN
    EXPECT_EQ(NativeSeparator, QChar(u'\\'));
#else
    EXPECT_EQ(NativeSeparator, QChar(u'/'));
#endif
    const QString path = QStringLiteral("a") + NativeSeparator + NativeSeparator + "b.psd";
    EXPECT_EQ(GetFileName(path), QStringLiteral("b.psd"));
    EXPECT_EQ(GetFolderPath(path), QStringLiteral("a") + NativeSeparator + NativeSeparator);
    EXPECT_EQ(NormalizePath(path), QStringLiteral("a") + NativeSeparator + "b.psd");
}
