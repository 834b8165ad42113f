// The main window as designed: every control at its place (15 twips to the pixel), in tab order,
// with its texts, fonts and colours.
#include "input/FileListView.h"
#include "shell/Form1.h"
#include "shell/TextProgressBar.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
// One row of the designed layout: the control's object name, its parent's object name, its
// rectangle in twips relative to that parent, and the text it must show. A null text skips the
// text check, while an empty text requires the control to show nothing.
struct Designed {
    const char* name;
    const char* parent;
    int left, top, width, height;  // twips
    const char* text;
};

// Tab order is the order of this table.
const Designed Layout[] = {
    {"ListView1", "Form1", 120, 120, 7800, 2535, nullptr},
    {"ProgressBar1", "Form1", 120, 6170, 7800, 405, "Progress Bar"},
    {"PushButton1", "Form1", 120, 2750, 3840, 405, "Add PSD File(s)"},
    {"PushButton4", "Form1", 4080, 2750, 3840, 405, "Add All PSD File(s) In Folder"},
    {"PushButton2", "Form1", 120, 5650, 7800, 405, "Start Converting"},
    {"PushButton6", "Form1", 120, 3260, 3840, 405, "Clear List"},
    {"PushButton7", "Form1", 4080, 3260, 3840, 405, "Load Sample/Example Files"},
    {"Frame1", "Form1", 120, 3720, 7800, 1815, "Save Option"},
    {"Frame4", "Frame1", 480, 510, 6840, 810, ""},
    {"Text1", "Frame4", 240, 300, 5670, 345, ""},
    {"PushButton9", "Frame4", 6000, 300, 600, 345, "..."},
    {"Option1", "Frame1", 240, 300, 3615, 255, "Save results to this folder:"},
    {"Option2", "Frame1", 240, 1410, 3615, 255, "Save results in folder of original file"},
};

// Converts twips to whole pixels at 15 per pixel, rounding halves up by adding 0.5 before
// truncating: 7000 twips is 466.67, plus 0.5 is 467.17, giving 467; 6170 twips is 411.33, giving
// 411.
int pixels(int twips)
{
    return static_cast<int>(twips / 15.0 + 0.5);
}

// Returns what the user reads on a control: a button's or option's caption, a group box's title, a
// line edit's contents or the progress bar's own text. Any other widget, the file list among them,
// yields an empty string.
QString shownText(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* r = qobject_cast<QRadioButton*>(w)) return r->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<TextProgressBar*>(w)) return p->text();
    return {};
}

// Builds the window without showing it and compares each table row against the live widget.
TEST(Form1Layout, EveryControlStandsWhereDesignedWithItsText)
{
    Form1 form;
    EXPECT_EQ(form.size(), QSize(pixels(8040), pixels(6690)));
    // Equal minimum and maximum sizes pin the window at 536 by 446 pixels, the converted 8040 by
    // 6690 twips.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    for (const Designed& d : Layout) {
        SCOPED_TRACE(d.name);
        auto* w = form.findChild<QWidget*>(d.name);
        // ASSERT_NE stops the whole test at the first missing control, since the checks after it
        // would dereference a null pointer.
        ASSERT_NE(w, nullptr);
        // The parent is matched by object name, so a control placed in another frame fails even if
        // its rectangle happens to match.
        EXPECT_EQ(w->parentWidget()->objectName(), d.parent);
        EXPECT_EQ(w->geometry(), QRect(pixels(d.left), pixels(d.top), pixels(d.width), pixels(d.height)));
        if (d.text)
            EXPECT_EQ(shownText(w), d.text);
    }
    EXPECT_EQ(form.ListView1()->toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
              "of window to reveal full names.");
    EXPECT_TRUE(form.Option1()->isChecked());
    EXPECT_FALSE(form.Option2()->isChecked());
    EXPECT_EQ(form.ProgressBar1()->barValue(), 0);
}

// Walks the focus chain from the file list until it comes back there, keeping each designed name
// once in the order met. Widgets not in the table are skipped, so only the designed controls'
// relative order is compared.
TEST(Form1Layout, TabOrderFollowsTheDesign)
{
    Form1 form;
    QStringList designed;
    for (const Designed& d : Layout)
        designed << d.name;
    QStringList chain;
    QWidget* w = form.ListView1();
    do {
        if (designed.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.ListView1());
    EXPECT_EQ(chain, designed);
}

TEST(Form1Layout, FontsAreArialOrItsMetricTwinBold)
{
    Form1 form;
    const QStringList acceptable{"Arial", "Liberation Sans"};
    struct Expect {
        QWidget* widget;
        double points;
    } expects[] = {{&form, 9},       {form.ListView1(), 9},    {form.Option1(), 9},
                   {form.Text1(), 9}, {form.PushButton1(), 11.25}, {form.PushButton9(), 11.25},
                   {form.PushButton2(), 11.25}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.widget->objectName().toStdString());
        // QFontInfo reports the family the font system actually matched, so a machine without
        // Arial still passes when it substitutes Liberation Sans. The point size, by contrast, is
        // read from the requested font and must match exactly.
        const QFontInfo info(e.widget->font());
        EXPECT_TRUE(acceptable.contains(info.family())) << info.family().toStdString();
        EXPECT_TRUE(info.bold());
        EXPECT_DOUBLE_EQ(e.widget->font().pointSizeF(), e.points);
    }
}

TEST(Form1Layout, WindowFramesAndOptionsAreWhite)
{
    Form1 form;
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.Frame1(), form.Frame4(), form.Option1(),
                                                      form.Option2()}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white)) << w->objectName().toStdString();
        EXPECT_TRUE(w->autoFillBackground());
    }
    // What is painted, not only what is set: an option button's empty end shows the background.
    for (QWidget* option : {static_cast<QWidget*>(form.Option1()), static_cast<QWidget*>(form.Option2())}) {
        // grab renders the widget off-screen. The pixel two in from the right edge at half height
        // lies past the caption text, so it shows whatever background was filled.
        const QImage shown = option->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() / 2), QColor(Qt::white));
    }
}
}  // namespace
