// The stored sample list's scrambling: pinned by hand-computed values, and reversible for texts
// of any length and any characters.
#include "editing/SampleFiles.h"

#include <gtest/gtest.h>

namespace {
TEST(Scrambling, ShiftsByTheKeyAndWrapsWithinOneTo255)
{
    // "a" (97) + "t" (116) = 213; then 200 + "a" (97) = 297, wraps to 42; then 1 + "m" (109) = 110.
    const QString text = QString("a") + QChar(200) + QChar(1);
    const QString scrambled = ScrambleText(text, SampleListKey);
    ASSERT_EQ(scrambled.size(), 3);
    EXPECT_EQ(scrambled[0].unicode(), 213);
    EXPECT_EQ(scrambled[1].unicode(), 42);
    EXPECT_EQ(scrambled[2].unicode(), 110);
    // The key starts again after its eighth character.
    const QString nine(9, QChar(u'a'));
    const QString nineScrambled = ScrambleText(nine, SampleListKey);
    EXPECT_EQ(nineScrambled[8], nineScrambled[0]);
    EXPECT_NE(nineScrambled[1], nineScrambled[0]);
    // 255 + "t" wraps to 116; unscrambling 116 with "t" gives 0, which wraps back to 255.
    EXPECT_EQ(ScrambleText(QString(QChar(255)), SampleListKey)[0].unicode(), 116);
    EXPECT_EQ(UnscrambleText(QString(QChar(116)), SampleListKey)[0].unicode(), 255);
}

TEST(Scrambling, RoundTripsAnyText)
{
    QString everyLatin1;
    for (int c = 1; c <= 255; ++c)
        everyLatin1 += QChar(c);
    QString veryLong;
    for (int i = 0; i < 5000; ++i)
        veryLong += QStringLiteral("/home/ann/Samples/poster-%1.psd|").arg(i);  // far beyond 32,767
    const QString cases[] = {
        QString(),
        "/opt/velloran/Samples/poster.psd|/opt/velloran/Samples/page.psd",
        everyLatin1,
        QString::fromUtf8("/home/zoë/Примеры/日本語/😀 file.psd"),
        QString("nul") + QChar(0) + "inside",
        veryLong,
    };
    for (const QString& text : cases) {
        const QString scrambled = ScrambleText(text, SampleListKey);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(UnscrambleText(scrambled, SampleListKey), text) << text.left(60).toStdString();
        if (!text.isEmpty())
            EXPECT_NE(scrambled, text);
    }
    EXPECT_GT(veryLong.size(), 32767);
}
}  // namespace
