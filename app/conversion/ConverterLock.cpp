/*
 * Keeps an advisory lock on a file in the converter's folder. The constructor opens or creates the
 * file and takes a shared hold; becomeLastUser trades that hold for an exclusive one without
 * waiting. release, which the destructor runs, closes the handle and so drops any hold. Windows
 * locks the file's first byte with LockFileEx; elsewhere flock locks the whole file.
 */
#include "conversion/ConverterLock.h"

#include "platform/PathHelpers.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString ConverterLock::fileName()
{
    return QStringLiteral("psdconvert.lock");
}

#ifdef Q_OS_WIN

ConverterLock::ConverterLock(const QString& folder)
{
    const QString path = folder + NativeSeparator + fileName();
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    handle_ = file;
    OVERLAPPED whole {};
    // Flag 0 asks for a shared, waiting lock on one byte at offset 0, so this blocks while another
    // run holds it exclusively.
    shared_ = LockFileEx(file, 0, 0, 1, 0, &whole) != 0;
}

bool ConverterLock::becomeLastUser()
{
    if (!shared_)
        return false;
    OVERLAPPED whole {};
    UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &whole);
    shared_ = false;
    whole = {};
    return LockFileEx(static_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &whole) != 0;
}

void ConverterLock::release()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));  // lets go of any hold
    handle_ = nullptr;
    shared_ = false;
}

#else

ConverterLock::ConverterLock(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + NativeSeparator + fileName());
    // O_NOFOLLOW refuses a symbolic link in the file's place, and 0600 gives a newly created file
    // owner-only rights.
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ < 0)
        return;
    struct stat state {};
    // Only a regular file is locked; anything else is closed, and the run goes on without a hold.
    if (::fstat(fd_, &state) != 0 || !S_ISREG(state.st_mode)) {
        release();
        return;
    }
    int result = 0;
    // Without LOCK_NB this waits until an exclusive holder lets go; a wait interrupted by a signal
    // is retried.
    do
        result = ::flock(fd_, LOCK_SH);
    while (result != 0 && errno == EINTR);
    shared_ = result == 0;
}

bool ConverterLock::becomeLastUser()
{
    if (!shared_)
        return false;
    // The shared hold becomes the only one, or goes: flock may drop the shared hold first.
    shared_ = false;
    int result = 0;
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void ConverterLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);  // lets go of any hold
    fd_ = -1;
    shared_ = false;
}

#endif

ConverterLock::~ConverterLock()
{
    release();
}
