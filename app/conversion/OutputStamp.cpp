/*
 * Records the identity of the file at an output path before a conversion and compares it
 * afterwards. On Unix that identity is device, inode and nanosecond modification time. Elsewhere
 * it is only the millisecond modification time, since device and inode stay zero there.
 */
#include "conversion/OutputStamp.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace {
struct Identity {
    bool regularFile = false;
    unsigned long long device = 0, inode = 0;
    long long modified = 0;
};

Identity identify(const QString& path)
{
    Identity id;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        id.regularFile = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        // Nanoseconds since the epoch, so a rewrite within the same second still changes the
        // value.
        id.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
#else
    const QFileInfo info(path);
    if (info.isFile()) {
        id.regularFile = true;
        id.modified = info.lastModified().toMSecsSinceEpoch();
    }
#endif
    return id;
}
}  // namespace

OutputStamp::OutputStamp(const QString& path)
{
    const Identity id = identify(path);
    existed_ = id.regularFile;
    device_ = id.device;
    inode_ = id.inode;
    modified_ = id.modified;
}

bool OutputStamp::replacedBy(const QString& path) const
{
    const Identity now = identify(path);
    if (!now.regularFile)
        return false;
    // With no regular file at stamp time, any regular file now is this run's output; a folder or a
    // missing entry never counts.
    if (!existed_)
        return true;
    // The converter renames a complete new file over the old one: a new inode, or at least
    // a new modification time.
    return now.device != device_ || now.inode != inode_ || now.modified != modified_;
}
