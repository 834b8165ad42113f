#pragma once
// The user's choices, each under a readable name, mapped onto the stored keys of Settings.h.
// Nothing is cached: every read goes to the store and every write is on disk when it returns.
// Failures are thrown as AppError.

#include <QString>

class AppSettings {
public:
    // The results folder typed in the folder box ("Text1"); `whenAbsent` when never stored.
    QString outputFolder(const QString& whenAbsent) const;
    void setOutputFolder(const QString& folder);

    // Which save option is chosen ("Option1", "Option2"), stored as "True"/"False". Never
    // stored, results go to the folder. A stored text that is no state throws AppError 13.
    bool saveToFolder() const;
    void setSaveToFolder(bool chosen);
    bool saveBesideOriginal() const;
    void setSaveBesideOriginal(bool chosen);

    // The folder last chosen with the folder box's browse button ("LastFolderDot").
    QString lastBrowsedFolder() const;
    void setLastBrowsedFolder(const QString& folder);

    // The extension and the folder last used by "Add All" ("Extension", default "psd";
    // "LastFolder").
    QString scanExtension() const;
    void setScanExtension(const QString& extension);
    QString lastScannedFolder() const;
    void setLastScannedFolder(const QString& folder);

    // The scrambled record of the sample documents ("Snapshot"); `whenAbsent` when never stored.
    QString sampleRecord(const QString& whenAbsent) const;
    void setSampleRecord(const QString& record);
};
