/*
 * Declares the desktop implementation of Platform. Each override maps to a Qt dialog, message box,
 * desktop service or system query.
 */
#pragma once
// The real desktop: Qt's dialogs, message boxes and services.

#include "platform/Platform.h"

#include <QRandomGenerator>

class QtPlatform final : public Platform {
public:
    QtPlatform();

    MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                             MessageButtons buttons, MessageIcon icon) override;
    QString promptText(QWidget* owner, const QString& prompt, const QString& title,
                       const QString& preset) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& initialFolder) override;
    QStringList openFiles(QWidget* owner, const OpenFilesRequest& request) override;
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& path) override;
    // Judges the operating system's architecture, not this build's, and throws AppError when Qt
    // reports none.
    QString addressWidth() override;
    QString desktopFolder() override;
    double randomDraw() override;
    void pumpEvents() override;
    // Exits without destructors, so a converter process already started keeps running.
    void endProgram() override;

private:
    // Seeded from the time of day at construction; every randomDraw comes from it.
    QRandomGenerator random_;
};
