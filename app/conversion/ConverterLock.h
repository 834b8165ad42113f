#pragma once
// Every copy of the program that runs for the same user shares the one converter in the private
// folder. A run holds this lock, shared with the other runs, from before it checks the converter
// on disk until its end; at its end it removes the converter only when no other run still holds
// the lock, so one copy never deletes the converter while another is still converting.
//
// The lock is the file "psdconvert.lock" beside the converter, locked with flock on POSIX (a lock
// on one open file, so two runs in one process exclude each other too, and a run that dies lets
// go of it with its process) and LockFileEx on Windows. The name is shared by every version of
// the program, so it never changes.

#include <QString>

class ConverterLock {
public:
    // Takes the shared hold on the lock file in `folder`, creating it (owner-only rights) when
    // missing, and waits while a run that ended removes the converter. Where the lock file cannot
    // be made or the disk offers no locks, the run goes on without the hold.
    explicit ConverterLock(const QString& folder);
    ~ConverterLock();
    ConverterLock(const ConverterLock&) = delete;
    ConverterLock& operator=(const ConverterLock&) = delete;

    bool held() const { return shared_; }

    // Lets go of the shared hold and tries, without waiting, for the only hold. True when it got
    // it: no other run holds the lock, and until this object is gone none can start, so the
    // converter may be removed. False when another run still uses the converter, and always
    // without the shared hold. Never lets window events run: a handler run meanwhile could wait
    // on the lock for ever.
    bool becomeLastUser();

    // The lock file's name in the converter's folder.
    static QString fileName();

private:
    void release();

#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool shared_ = false;
};
