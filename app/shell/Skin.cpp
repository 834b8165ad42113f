/*
 * Reads a style sheet file into a Skin and applies it either to one window or to the whole
 * application. ApplySkin does nothing when the file is absent; otherwise it paints backgrounds,
 * loads the sheet, turns on every reach setting and applies, so the sheet always lands on qApp.
 */
#include "shell/Skin.h"

#include "platform/AppError.h"
#include "shell/Background.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

void Skin::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("The skin file %1 could not be read: %2").arg(path, file.errorString()));
    // The whole file is read as UTF-8; a later load replaces the earlier sheet.
    sheet_ = QString::fromUtf8(file.readAll());
    loaded_ = true;
}

void Skin::applyTo(QWidget* window)
{
    if (!loaded_ || !window)
        return;
    // Any one of bit 0 or the two flags sends the sheet to qApp, which styles every widget; with
    // none set only this window takes it.
    const bool everywhere = (options & 1) || applyToNewWindows || applyToToolTips;
    if (everywhere)
        qApp->setStyleSheet(sheet_);
    else
        window->setStyleSheet(sheet_);
}

void ApplySkin(QWidget& window, Skin& skin, const QString& programFolder)
{
    const QString path = programFolder + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(path).isFile())
        return;

    // The background of the window and of its frames, option buttons, check boxes and labels
    // takes the colour of button faces before the skin itself is applied.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    PaintBackground(&window, buttonFace);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            PaintBackground(child, buttonFace);
    }

    // A load that throws leaves the backgrounds already painted in the button-face colour, with no
    // sheet applied.
    skin.load(path);
    skin.options = skin.options | 1;
    skin.applyToNewWindows = true;
    skin.applyToToolTips = true;
    skin.applyTo(&window);
}
