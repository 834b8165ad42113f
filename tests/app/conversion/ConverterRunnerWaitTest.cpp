// What ConverterRunner::run does while it waits: the bar's wait counter and creeping value, sampled at every
// pump of the scripted platform, the restore at the end, and events that keep running.
// The stand-in converter waits for a stop file that the test writes once the rounds it wants to
// see have passed, so the outcome does not depend on how fast the machine is.

#include "ConversionTestSupport.h"
#include "conversion/ConverterRunner.h"
#include "conversion/WaitAnimation.h"
#include "support/ScriptedPlatform.h"
#include "conversion/RunProgress.h"
#include "support/TempTree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Sample {
    QString text;
    double value;
};

// The wait counter in a bar text, or -1 when the text shows none.
int waitCounter(const QString& text)
{
    const QString mark = QStringLiteral("Please wait.. ");
    const qsizetype at = text.lastIndexOf(mark);
    if (at < 0)
        return -1;
    bool ok = false;
    const int counter = text.mid(at + mark.size()).toInt(&ok);
    return ok ? counter : -1;
}

class RunnerWait : public ::testing::Test {
protected:
    ScriptedPlatform scripted;
    // Short rounds reach the later ones quickly.
    ConverterRunner runner{scripted, 2};
    TempTree tree;
    QString stopFile = tree.at("stop");

    // A converter that runs until the stop file appears.
    ConverterCommand waitingConverter() const
    {
        ConverterCommand command;
        command.program = QStringLiteral("/bin/sh");
        command.arguments = {QStringLiteral("-c"),
                             QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.005; done; exit 0"), stopFile};
        return command;
    }

    void stop()
    {
        QFile file(stopFile);
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            FAIL() << "cannot write the stop file";
    }
};

struct AnimationCase {
    const char* name;
    QString callerText;
    std::optional<qint32> value;
    std::optional<qint32> count;
    double expectedAt0, expectedAt150, expectedAt300;  // bar values from these counters on
};

}  // namespace

TEST_F(RunnerWait, ALongRunShowsACounterAndCreepsTheBar)
{
    const QString processing = QStringLiteral("Processing: a.psd");
    const std::vector<AnimationCase> table = {
        {"four documents", processing, 50, 4, 50, 52, 54},
        {"many documents: no creep", processing, 30, 25, 30, 30, 30},
        {"no count", processing, 40, std::nullopt, 40, 46, 52},
        {"last document, empty text", QString(), 100, 3, 100, 100, 100},
        {"no value: the value is left alone", processing, std::nullopt, std::nullopt, 10, 10, 10},
    };
    constexpr int stopAtCounter = 310;
    constexpr double presetValue = 10;

    for (const AnimationCase& c : table) {
        SCOPED_TRACE(c.name);
        QFile::remove(stopFile);
        RunProgress bar;
        const QString presetText = c.callerText.isEmpty() ? QStringLiteral("Progress Bar") : c.callerText;
        bar.setText(presetText);
        bar.setValue(presetValue);
        std::vector<Sample> samples;
        scripted.onPump = [&] {
            samples.push_back({bar.text(), bar.value()});
            if (waitCounter(bar.text()) >= stopAtCounter)
                stop();
        };

        const qint32 result = runner.run(waitingConverter(), std::nullopt, &bar, c.callerText, c.value, c.count);
        scripted.onPump = nullptr;

        ASSERT_EQ(result, 0);
        const QString prefix = c.callerText.isEmpty() ? QString() : c.callerText + ", ";
        int lastCounter = -1;
        for (const Sample& s : samples) {
            const int counter = waitCounter(s.text);
            if (counter < 0) {
                ASSERT_EQ(lastCounter, -1) << "the counter vanished: " << s.text.toStdString();
                EXPECT_EQ(s.text, presetText);
                EXPECT_DOUBLE_EQ(s.value, presetValue);
                continue;
            }
            // Every counter shows, one after the other, in the caller's words.
            ASSERT_TRUE(counter == lastCounter || counter == lastCounter + 1)
                << lastCounter << " then " << counter;
            lastCounter = counter;
            EXPECT_EQ(s.text, prefix + QStringLiteral("Please wait.. ") + QString::number(counter));
            const double expected = counter < 150 ? c.expectedAt0 : counter < 300 ? c.expectedAt150 : c.expectedAt300;
            EXPECT_DOUBLE_EQ(s.value, expected) << "at counter " << counter;
        }
        ASSERT_GE(lastCounter, stopAtCounter);
        EXPECT_EQ(bar.text(), presetText);
        EXPECT_DOUBLE_EQ(bar.value(), c.expectedAt300);
    }
}

TEST_F(RunnerWait, TheCounterStartsAtTheFiftiethRound)
{
    RunProgress bar;
    int pumpOfFirstCounter = 0;
    scripted.onPump = [&] {
        if (pumpOfFirstCounter == 0 && waitCounter(bar.text()) == 0)
            pumpOfFirstCounter = scripted.pumps;
        if (waitCounter(bar.text()) >= 1)
            stop();
    };

    runner.run(waitingConverter(), std::nullopt, &bar, QStringLiteral("x"), 50, 4);

    // 49 rounds of four pumps (start, bar, two at the end); in the 50th the counter is set after
    // its first three pumps and seen by the fourth.
    EXPECT_EQ(pumpOfFirstCounter, 49 * 4 + 4);
}

TEST_F(RunnerWait, AShortRunLeavesTheBarAloneAndRestoresItsText)
{
    struct Case {
        const char* name;
        QString preset;
        QString callerText;
        QString restored;
    };
    const std::vector<Case> table = {
        {"caller's text", "Processing: a.psd", "Processing: a.psd", "Processing: a.psd"},
        {"empty caller text", "Converting", "", "Progress Bar"},
    };
    for (const Case& c : table) {
        RunProgress bar;
        bar.setText(c.preset);
        bar.setValue(20);
        std::vector<Sample> samples;
        scripted.onPump = [&] { samples.push_back({bar.text(), bar.value()}); };

        const qint32 result = runner.run(ConverterCommand{"/bin/sh", {"-c", "exit 3"}, {}}, 0, &bar,
                                         c.callerText, 50, 4);
        scripted.onPump = nullptr;

        EXPECT_EQ(result, 3) << c.name;
        ASSERT_FALSE(samples.empty()) << c.name;
        for (const Sample& s : samples) {
            EXPECT_EQ(s.text, c.preset) << c.name;
            EXPECT_DOUBLE_EQ(s.value, 20) << c.name;
        }
        EXPECT_EQ(bar.text(), c.restored) << c.name;
        EXPECT_DOUBLE_EQ(bar.value(), 20) << c.name;
    }
}

TEST_F(RunnerWait, EventsRunDuringTheWaitAndTheEndIsNoticedAtOnce)
{
    // One round far longer than the run: a timer can only fire inside the round's wait, and
    // the run can only return early if the wait ends when the converter does.
    constexpr int longRound = 20000;
    ConverterRunner slowRounds(scripted, longRound);
    int pumpsWhenTimerFired = -1;
    QTimer::singleShot(30, [&] {
        pumpsWhenTimerFired = scripted.pumps;
        stop();
    });
    QElapsedTimer clock;
    clock.start();

    const qint32 result = slowRounds.run(waitingConverter());

    EXPECT_EQ(result, 0);
    EXPECT_EQ(pumpsWhenTimerFired, 1);  // after the first round's opening pump: inside the wait
    EXPECT_LT(clock.elapsed(), longRound / 2);
}

TEST_F(RunnerWait, ABarThatGoesAwayDuringTheWaitIsLeftAlone)
{
    auto* bar = new RunProgress;
    scripted.onPump = [&] {
        if (bar && waitCounter(bar->text()) == 5) {
            delete bar;
            bar = nullptr;
            stop();
        }
    };

    const qint32 result = runner.run(waitingConverter(), std::nullopt, bar, QStringLiteral("x"), 50, 4);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(bar, nullptr);
}
