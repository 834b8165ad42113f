// Spelling of numbers in the page description; text strings are covered end to end through
// pdfinfo in ImageWriterDocumentTest.
#include "pdf/PdfSyntax.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    double value;
    const char* text;
};

// Values round to four decimals (595.27559 gives 595.2756), trailing zeros are dropped (2.10 gives
// 2.1), tiny values become "0" without a minus sign, and 1e9 is written in full.
TEST(PdfSyntax, NumbersHaveNoExponentAndAtMostFourDecimals) {
    const NumberCase cases[] = {
        {72, "72"},           {595.27559, "595.2756"}, {-0.5, "-0.5"},  {0.00001, "0"},
        {-0.00001, "0"},      {1e9, "1000000000"},     {2.10, "2.1"},   {0.9642, "0.9642"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(pdf::formatNumber(c.value), c.text) << c.value;
}

// The locale's name is copied because setlocale may overwrite the string it returns; it is
// restored before the check, so a failure leaves later tests in their own locale.
TEST(PdfSyntax, NumbersIgnoreTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string text = pdf::formatNumber(841.8898);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "841.8898");
}

TEST(PdfSyntax, LiteralStringsEscapeDelimitersAndControls) {
    // Parentheses and the backslash each get a preceding backslash.
    EXPECT_EQ(pdf::literalString("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
    // The explicit length 3 keeps the string whole; \n, 0x01 and 0x7F become three-digit octal
    // escapes.
    EXPECT_EQ(pdf::literalString(std::string("\n\x01\x7F", 3)), "(\\012\\001\\177)");
}

}  // namespace
