/*
 * Reads a style sheet file into a SkinFramework and applies it to one window or to the whole
 * application. ApplySkin looks for the file under ApplicationFolder(), paints the backgrounds of
 * the form and of its option buttons, check boxes, frames and labels, then loads the sheet into
 * the form's own SkinFramework, turns on every reach setting and applies it, so the sheet always
 * reaches qApp.
 */
#include "shell/SkinFramework.h"

#include "shell/AppError.h"
#include "shell/Background.h"
#include "shell/ApplicationIdentity.h"
#include "shell/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

// The section argument is not read; only the file's text is kept.
void SkinFramework::LoadSkin(const QString& path, const QString& /*section*/)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("The skin file %1 could not be read: %2").arg(path, file.errorString()));
    sheet_ = QString::fromUtf8(file.readAll());
    loaded_ = true;
}

void SkinFramework::ApplyWindow(QWidget* window)
{
    if (!loaded_ || !window)
        return;
    // Bit 0 or either flag makes the sheet application-wide; otherwise only `window` is styled.
    const bool everywhere = (Options & 1) || ApplyToNewWindows || ApplyToToolTips;
    if (everywhere)
        qApp->setStyleSheet(sheet_);
    else
        window->setStyleSheet(sheet_);
}


void ApplySkin(Form1& form)
{
    const QString path = ApplicationFolder() + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(path).isFile())
        return;

    // The background of the window and of its frames, option buttons, check boxes and labels
    // takes the colour of button faces before the skin itself is applied.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    PaintBackground(&form, buttonFace);
    for (QWidget* child : form.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            PaintBackground(child, buttonFace);
    }

    // The skin object belongs to the form, so the loaded sheet and settings stay with it after
    // this call.
    SkinFramework& skin = form.SkinFramework1();
    // Throws AppError when unreadable, after the backgrounds have already been painted.
    skin.LoadSkin(path, QString());
    skin.Options = skin.Options | 1;
    skin.ApplyToNewWindows = true;
    skin.ApplyToToolTips = true;
    skin.ApplyWindow(&form);
}
