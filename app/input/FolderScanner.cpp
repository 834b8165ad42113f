#include "input/FolderScanner.h"

#include "input/FileListModel.h"
#include "input/FolderReader.h"
#include "input/WildcardMatch.h"
#include "platform/ErrorReport.h"
#include "platform/PathHelpers.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QSet>

#include <optional>
#include <vector>

namespace {
const QString ScanTag = QStringLiteral("in Corvasin2021/08/31.AddFolder.GetSubDirectories2016 ");

// Lets pending window events run at the points where the scan offers to, but at most once per
// interval: pumping at every folder and file of a large tree would cost more than the scan.
class ScanPump {
public:
    ScanPump(Platform& platform, int intervalMs) : platform_(platform), intervalMs_(intervalMs) { sincePump_.start(); }
    void offer()
    {
        if (intervalMs_ > 0 && sincePump_.elapsed() < intervalMs_)
            return;
        platform_.pumpEvents();
        sincePump_.restart();
    }

private:
    Platform& platform_;
    int intervalMs_;
    QElapsedTimer sincePump_;
};

// What one scan remembers across its levels: the folders it has walked, so that a link back
// into one of them is never followed.
struct ScanState {
    FolderReader& reader;
    Platform& platform;
    const NaturalNameOrder& nameOrder;
    ScanPump pump;
    QSet<FolderIdentity> walked;
};

bool IsHiddenName(const QString& name)
{
    return name.startsWith(u'.');
}

void ReportScanFailure(Platform& platform, int line, const std::exception& failure)
{
    const auto* appError = dynamic_cast<const AppError*>(&failure);
    ReportError(platform, ScanTag, line, appError ? appError->description() : QString::fromUtf8(failure.what()));
}

void ScanLevels(QStringList& folders, bool recurse, ScanState& state)
{
    QStringList found;
    const QChar separator = NativeSeparator;
    const QStringList given = folders;  // folders that cannot be listed leave `folders` as we go
    for (const QString& folder : given) {
        int line = 108;
        try {
            if (!IsFolder(folder))
                continue;
            line = 110;
            if (EncodedLength(folder) >= MaxPathLength())
                continue;
            line = 112;
            const FolderIdentity self = state.reader.identify(folder);
            line = 114;
            state.pump.offer();
            // POSIX has no hidden-system folders to leave out (line 116); a seeded folder is
            // always searched, and counts as walked from here on.
            state.walked.insert(self);
            // The sub-folders are taken in name order, not in the order the file system lists
            // them, so that which of two links to one folder is followed never depends on it.
            QStringList names;
            std::vector<FolderIdentity> ids;
            const auto takeInNameOrder = [&] {
                for (const qsizetype at : state.nameOrder.order(names)) {
                    const QString& name = names[at];
                    line = 124;
                    if (EncodedLength(name) > MaxNameLength())
                        continue;
                    line = 126;
                    if (HasInvalidChars(name))  // "?" (line 128) is one of the invalid characters
                        continue;
                    line = 130;
                    if (name == u"." || name == u"..")
                        continue;
                    line = 132;
                    const FolderIdentity& id = ids[static_cast<size_t>(at)];
                    if (state.walked.contains(id))
                        continue;  // reached again through a link: following it could loop forever
                    state.walked.insert(id);
                    found.append(folder + name + separator);
                }
            };
            line = 118;
            try {
                state.reader.forEachSubFolder(folder, [&](const QString& name, const FolderIdentity& id) {
                    line = 120;
                    state.pump.offer();
                    names.append(name);
                    ids.push_back(id);
                    line = 118;
                });
            } catch (...) {
                // What the listing yielded before it failed is still taken.
                const int failedAt = line;
                takeInNameOrder();
                line = failedAt;
                throw;
            }
            takeInNameOrder();
        } catch (const AppError& failure) {
            if (failure.number() == ErrorNumber::PermissionDenied ||
                failure.number() == ErrorNumber::PathNotFound) {
                // Unreadable or vanished: left out silently; what it yielded before stays.
                folders.removeOne(folder);
                continue;
            }
            ReportScanFailure(state.platform, line, failure);
        } catch (const std::exception& failure) {
            ReportScanFailure(state.platform, line, failure);
        }
    }

    if (recurse && !found.isEmpty())
        ScanLevels(found, true, state);

    for (const QString& deeper : std::as_const(found)) {
        if (IsFolder(deeper)) {
            state.pump.offer();
            folders.append(deeper);
        }
    }
}
}  // namespace

FolderScanner::FolderScanner(Platform& platform, FolderReader& reader, int pumpIntervalMs)
    : platform_(platform), reader_(reader), pumpIntervalMs_(pumpIntervalMs < 0 ? 0 : pumpIntervalMs)
{
}

bool HasInvalidChars(const QString& name)
{
    for (const char32_t code : name.toUcs4()) {
        if (code < 32 || (code >= 127 && code <= 159) || code == U'?')
            return true;
    }
    return false;
}

bool FolderScanner::isExistingFile(const QString& path)
{
    return reader_.opensAsRegularFile(path);
}

QStringList FolderScanner::listFiles(const QString& folder, const QString& pattern)
{
    const QString base = folder.endsWith(NativeSeparator) ? folder : folder + NativeSeparator;
    const WildcardPattern wildcard(pattern);
    QStringList names;
    try {
        reader_.forEachEntryName(base, [&](const QString& name) {
            if (wildcard.matches(name) && isExistingFile(base + name))
                names.append(name);
        });
    } catch (const AppError& failure) {
        // A folder that went away or may not be read simply has no files to offer.
        if (failure.number() != ErrorNumber::PermissionDenied && failure.number() != ErrorNumber::PathNotFound)
            throw;
        return {};
    }
    nameOrder_.sort(names);
    return names;
}

void FolderScanner::addSubFolders(QStringList& folders, bool recurse)
{
    ScanState state{reader_, platform_, nameOrder_, ScanPump(platform_, pumpIntervalMs_), {}};
    ScanLevels(folders, recurse, state);
}

void FolderScanner::addFolderFiles(FileListModel& list, const QString& folder, const QString& pattern)
{
    int line = 114;
    // A folder whose files cannot be listed does not cost the others theirs: its failure is
    // kept, the walk goes on, and the failure is raised once the found files are appended.
    std::optional<FolderScanError> firstFailure;
    const auto keepFailure = [&](int at, int number, const QString& description) {
        if (!firstFailure)
            firstFailure.emplace(at, number, description);
    };
    QStringList paths;
    try {
        QStringList folders{folder + NativeSeparator};
        line = 116;
        ScanState state{reader_, platform_, nameOrder_, ScanPump(platform_, pumpIntervalMs_), {}};
        ScanLevels(folders, true, state);

        for (const QString& entry : std::as_const(folders)) {
            line = 120;
            const QString directory = entry.chopped(1);
            line = 122;
            QStringList names;
            try {
                names = listFiles(directory, pattern);
            } catch (const AppError& failure) {
                keepFailure(line, failure.number(), failure.description());
            }
            for (const QString& name : std::as_const(names)) {
                line = 126;
                if (name.startsWith(u'~'))
                    continue;
                line = 128;
                const QString path = directory + NativeSeparator + name;
                line = 132;
                if (isExistingFile(path) && !IsHiddenName(name))
                    paths.append(NormalizePath(path));
                state.pump.offer();
            }
            line = 134;
            state.pump.offer();
        }
        // The whole tree is listed before the list changes, so the entries arrive in one go.
        line = 132;
        list.appendAll(paths);
    } catch (const AppError& failure) {
        throw FolderScanError(line, failure.number(), failure.description());
    } catch (const std::exception& failure) {
        throw FolderScanError(line, ErrorNumber::Generic, QString::fromUtf8(failure.what()));
    }
    if (firstFailure)
        throw *firstFailure;
}
