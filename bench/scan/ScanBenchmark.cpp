// Scans a generated tree of 100,000 files in 5,000 folders through AddFolderFiles into a real
// list (offscreen) and prints the entries per second and how long the window's event loop went
// without service at worst: the longest gap between event pumps while the tree is walked and
// listed (from the start on), the stretch after the last pump (the entries are appended to the
// list in one go, without yielding), and the longest gap between ticks of a 1 ms timer overall.
//
//     bench_scan [--root /tmp/velloran-scan-bench] [--interval MS] [--runs N]
//
// The tree is made once and reused (delete the folder to make it again).

#include "input/FileListModel.h"
#include "input/FolderReader.h"
#include "input/FolderScanner.h"
#include "shell/FileListView.h"
#include "support/ScriptedPlatform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int TopFolders = 50;
constexpr int FoldersPerTop = 99;  // 50 + 50 * 99 = 5,000 folders
constexpr int FilesPerFolder = 20;  // 100,000 files

bool MakeTree(const QString& root)
{
    const QString marker = root + "/.complete";
    if (QFile::exists(marker))
        return true;
    QDir(root).removeRecursively();
    std::printf("making %d folders with %d files each under %s ...\n", TopFolders * (FoldersPerTop + 1),
                FilesPerFolder, qPrintable(root));
    const auto fill = [](const QString& folder) {
        if (!QDir().mkpath(folder))
            return false;
        for (int f = 0; f < FilesPerFolder; ++f) {
            QFile file(folder + QStringLiteral("/image-%1.psd").arg(f, 2, 10, QChar(u'0')));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    };
    for (int t = 0; t < TopFolders; ++t) {
        const QString top = root + QStringLiteral("/shoot-%1").arg(t, 2, 10, QChar(u'0'));
        if (!fill(top))
            return false;
        for (int s = 0; s < FoldersPerTop; ++s) {
            if (!fill(top + QStringLiteral("/take-%1").arg(s, 2, 10, QChar(u'0'))))
                return false;
        }
    }
    QFile done(marker);
    return done.open(QIODevice::WriteOnly);
}

struct RunResult {
    int entries = 0;
    double seconds = 0;
    int pumps = 0;
    qint64 worstPumpGapMs = 0;
    qint64 worstTickGapMs = 0;
    qint64 afterLastPumpMs = 0;  // the appending of the entries to the list, which never yields
};

RunResult RunOnce(const QString& root, int intervalMs)
{
    ScriptedPlatform desktop;  // real event pumping; only dialogs are scripted (none here)
    DiskFolderReader disk;
    FolderScanner scanner(desktop, disk, intervalMs);
    FileListModel list;
    list.setHeaderTitle(QStringLiteral("PSD File(s)"));
    FileListView view;  // the list as the window shows it, so that appending costs what it costs there
    view.setModel(&list);
    view.resize(640, 480);
    view.show();

    RunResult result;
    QElapsedTimer clock;
    qint64 lastPump = 0, lastTick = 0;
    desktop.onPump = [&] {
        const qint64 now = clock.elapsed();
        result.worstPumpGapMs = std::max(result.worstPumpGapMs, now - lastPump);
        lastPump = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        result.worstTickGapMs = std::max(result.worstTickGapMs, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    QCoreApplication::processEvents();

    clock.start();
    scanner.addFolderFiles(list, root, QStringLiteral("*.psd"));
    const qint64 total = clock.elapsed();
    // The stretch after the last pump (appending to the list) also starves the loop.
    result.afterLastPumpMs = total - lastPump;
    result.worstTickGapMs = std::max(result.worstTickGapMs, total - lastTick);
    result.seconds = total / 1000.0;
    result.entries = list.count();
    result.pumps = desktop.pumps;
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString root = QStringLiteral("/tmp/velloran-scan-bench");
    QList<int> intervals{15, 0};
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--root")
            root = args[i + 1];
        else if (args[i] == "--interval")
            intervals = {args[i + 1].toInt()};
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    if (!MakeTree(root)) {
        std::fprintf(stderr, "bench_scan: could not make the tree under %s\n", qPrintable(root));
        return 1;
    }
    std::printf("%-12s %-4s %9s %8s %11s %8s %15s %15s %16s\n", "pump every", "run", "entries", "seconds",
                "entries/s", "pumps", "scan worst gap", "worst tick gap", "after last pump");
    for (int interval : intervals) {
        for (int run = 1; run <= runs; ++run) {
            const RunResult r = RunOnce(root, interval);
            std::printf("%-12s %-4d %9d %8.3f %11.0f %8d %12lld ms %12lld ms %13lld ms\n",
                        qPrintable(interval ? QString("%1 ms").arg(interval) : QString("offer")), run,
                        r.entries, r.seconds, r.entries / r.seconds, r.pumps,
                        static_cast<long long>(r.worstPumpGapMs), static_cast<long long>(r.worstTickGapMs),
                        static_cast<long long>(r.afterLastPumpMs));
        }
    }
    return 0;
}
