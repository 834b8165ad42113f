#pragma once
// Where the results go, as the user chose it in the window: into the folder of the folder box,
// or beside each original. The window keeps this object up to date as the user changes the
// options and the box; the batch run reads it afresh for every file. Each change the user makes
// is stored at once.

#include <QObject>
#include <QString>

class AppSettings;
class Platform;
class QWidget;

class OutputOptions : public QObject {
    Q_OBJECT
public:
    OutputOptions(Platform& platform, AppSettings& settings, QObject* parent = nullptr);

    bool saveToFolder() const { return saveToFolder_; }
    bool saveBesideOriginal() const { return saveBesideOriginal_; }
    // The folder box's text, used exactly as typed.
    QString folderText() const { return folderText_; }

    // The states of both options as the window shows them now. Both may be off (a stored state
    // can clear both); the window never shows both on.
    void setChoice(bool saveToFolder, bool saveBesideOriginal);
    // Stores the states of both options: the user picked one.
    void storeChoice();
    // The folder box's text changed (typed, chosen or restored): it is stored at once.
    void setFolderText(const QString& text);

    // The browse button: the folder chooser, starting at the folder chosen last time. A chosen
    // folder is remembered and offered through folderChosen with a trailing separator; a
    // cancelled chooser changes nothing.
    void browseForFolder(QWidget* owner);

signals:
    // The folder box should show `text`.
    void folderChosen(const QString& text);

private:
    Platform& platform_;
    AppSettings& settings_;
    bool saveToFolder_ = true;
    bool saveBesideOriginal_ = false;
    QString folderText_;
};
