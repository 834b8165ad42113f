// Does the program keep pace with its converter? Converts one folder of documents twice per
// round, alternating: through "Start Converting" on the real window (offscreen, scripted dialogs,
// the embedded converter), and by running psdconvert in a plain loop. Prints both times per round
// and the median ratio.
//
//     bench_batch FOLDER [ROUNDS]      (FOLDER: e.g. the E_small set of bench/run_bench.sh)
#include "shell/AppContext.h"
#include "shell/MainWindow.h"
#include "support/ScriptedPlatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Builds a fresh scripted platform, context and window per call, chooses the results folder, fills
// the list and times one click of Start, so the time covers only what click() does before it
// returns.
double throughWindow(const QStringList& inputs, const QString& outFolder)
{
    ScriptedPlatform desktop;
    AppContext app(desktop, {});
    MainWindow form(app);
    form.saveToFolderOption()->setChecked(true);
    form.outputFolderEdit()->setText(outFolder);
    app.fileList().appendAll(inputs);
    QElapsedTimer timer;
    timer.start();
    form.startButton()->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A clean run leaves exactly one message, "Done."; anything else is printed, yet the time is
    // still returned and counted.
    if (desktop.messageTexts() != QStringList{"Done."})
        std::fprintf(stderr, "the run did not end cleanly: %s\n", qPrintable(desktop.messageTexts().join(" | ")));
    return seconds;
}

// Runs the converter once per input, each call waiting for the process to exit, so the time is the
// plain sequential cost.
double inALoop(const QStringList& inputs, const QString& outFolder)
{
    const QString converter = QStringLiteral(VELLORAN_BIN_DIR "/psdconvert");
    QElapsedTimer timer;
    timer.start();
    for (const QString& input : inputs) {
        // The output keeps the input's complete base name: "/in/cat.v2.psd" gives "cat.v2.pdf" in
        // the output folder.
        const QString output = outFolder + "/" + QFileInfo(input).completeBaseName() + ".pdf";
        if (QProcess::execute(converter, {"-out", "pdf", "-o", output, input}) != 0)
            std::fprintf(stderr, "psdconvert failed on %s\n", qPrintable(input));
    }
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count the upper middle is taken: four values give the third smallest.
    return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists so that Qt picks the offscreen platform; user-scope native
    // settings are pointed at a temporary folder for this run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_batch FOLDER [ROUNDS]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // A ROUNDS that is below 1 or not a number becomes 1; without it there are 5.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QStringList inputs;
    // Only .psd and .psb files directly in FOLDER are taken, in name order, the same list for both
    // ways.
    for (const QString& name : folder.entryList({"*.psd", "*.psb"}, QDir::Files, QDir::Name))
        inputs << folder.absoluteFilePath(name);
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no documents in %s\n", argv[1]);
        return 2;
    }

    std::vector<double> window, loop, ratios;
    std::printf("%d documents, %d rounds\nround  window s  loop s  ratio\n", int(inputs.size()), rounds);
    for (int round = 1; round <= rounds; ++round) {
        // Fresh output folders each round, removed when the round ends, so neither way finds
        // results from an earlier round.
        QTemporaryDir outA, outB;
        const double w = throughWindow(inputs, outA.path());
        const double l = inALoop(inputs, outB.path());
        window.push_back(w);
        loop.push_back(l);
        // A ratio above 1 means the window took longer than the loop; 6.0 s against 4.0 s gives
        // 1.50.
        ratios.push_back(w / l);
        std::printf("%5d  %8.3f  %6.3f  %5.2f\n", round, w, l, w / l);
    }
    std::printf("median window %.3f s, loop %.3f s, ratio %.2f\n", median(window), median(loop), median(ratios));
    return 0;
}
