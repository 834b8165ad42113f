// The window stays usable while a slow conversion runs: a second press is ignored, entries added
// meanwhile wait for the next run, a removed entry is skipped, and an option change applies from
// the next file. The converter is a real process made slow by a stand-in script.
#include "BatchRunFixture.h"

#include "input/FileListModel.h"

#include <QFileInfo>
#include <QTimer>

namespace {
TEST_F(BatchRunFixture, TheWindowWorksDuringARunWithinTheRulesOfARun)
{
    converters.standIn = slowConverter(0.3);
    const QString out = tree.folder("out");
    const QStringList inputs{document("in/first.psd"), document("in/second.psd"), document("in/third.psd"),
                             document("in/fourth.psd")};
    list(inputs);
    besideInputs();
    app->outputOptions().setFolderText(out);

    int timerTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++timerTicks; });
    ticker.start(20);

    bool acted = false;
    desktop.onPump = [&] {
        if (acted || progress().text() != "Processing: first.psd" || commands.empty())
            return;
        acted = true;
        pressStart();  // a second press: ignored
        entries().append(document("in/late.psd"));          // waits for the next run
        entries().removeEntry(2);                            // third.psd leaves the list
        app->outputOptions().setChoice(true, false);  // from the next file on: into `out`
    };
    pressStart();

    EXPECT_TRUE(acted);
    EXPECT_GT(timerTicks, 5) << "events kept flowing while the converter ran";
    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].arguments.last(), inputs[0]);
    EXPECT_EQ(commands[1].arguments.last(), inputs[1]);
    EXPECT_EQ(commands[2].arguments.last(), inputs[3]);
    EXPECT_TRUE(IsValidPdf(tree.at("in/first.pdf")));
    EXPECT_TRUE(IsValidPdf(out + "/second.pdf"));
    EXPECT_TRUE(IsValidPdf(out + "/fourth.pdf"));
    EXPECT_FALSE(QFileInfo::exists(tree.at("in/third.pdf")));
    EXPECT_FALSE(QFileInfo::exists(out + "/third.pdf"));
    EXPECT_FALSE(QFileInfo::exists(out + "/late.pdf"));
    EXPECT_FALSE(QFileInfo::exists(tree.at("in/late.pdf")));
    EXPECT_EQ(entries().count(), 4);

    // The entry added during the run is converted by the next one.
    commands.clear();
    desktop.onPump = nullptr;
    converters.standIn.reset();
    pressStart();
    EXPECT_TRUE(IsValidPdf(out + "/late.pdf"));
    EXPECT_EQ(commands.size(), 4u);
}

TEST_F(BatchRunFixture, BarValueStaysOnItsScaleWhenEntriesVanishMidRun)
{
    converters.standIn = slowConverter(0.2);
    list({document("p/a.psd"), document("p/b.psd"), document("p/c.psd")});
    besideInputs();
    double lowest = 0, highest = 0;
    bool removed = false;
    desktop.onPump = [&] {
        lowest = std::min(lowest, progress().value());
        highest = std::max(highest, progress().value());
        if (!removed && !commands.empty()) {
            removed = true;
            entries().removeEntry(0);
            entries().removeEntry(0);
        }
    };
    pressStart();
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 100);
    EXPECT_EQ(commands.size(), 2u) << "a.psd (already under way) and b.psd leave the list; c.psd stays";
    EXPECT_EQ(desktop.messageTexts(), QStringList{"Done."});
}
}  // namespace
