// The main window as designed: every control at its place (15 twips to the pixel), in tab order,
// with its texts, fonts and colours.
#include "shell/AppContext.h"
#include "shell/FileListView.h"
#include "shell/MainWindow.h"
#include "shell/TextProgressBar.h"
#include "support/ScriptedPlatform.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
// Designed placement of one control: the object names of the control and its parent, its rectangle
// in twips relative to that parent, and its expected text. A null text means the text is not
// compared; an empty text means nothing may show.
struct Designed {
    const char* name;
    const char* parent;
    int left, top, width, height;  // twips
    const char* text;
};

// Tab order is the order of this table.
const Designed Layout[] = {
    {"fileList", "MainWindow", 120, 120, 7800, 2535, nullptr},
    {"progressBar", "MainWindow", 120, 6170, 7800, 405, "Progress Bar"},
    {"addFilesButton", "MainWindow", 120, 2750, 3840, 405, "Add PSD File(s)"},
    {"addFolderButton", "MainWindow", 4080, 2750, 3840, 405, "Add All PSD File(s) In Folder"},
    {"startButton", "MainWindow", 120, 5650, 7800, 405, "Start Converting"},
    {"clearListButton", "MainWindow", 120, 3260, 3840, 405, "Clear List"},
    {"loadSamplesButton", "MainWindow", 4080, 3260, 3840, 405, "Load Sample/Example Files"},
    {"saveOptionsGroup", "MainWindow", 120, 3720, 7800, 1815, "Save Option"},
    {"outputFolderGroup", "saveOptionsGroup", 480, 510, 6840, 810, ""},
    {"outputFolderEdit", "outputFolderGroup", 240, 300, 5670, 345, ""},
    {"browseButton", "outputFolderGroup", 6000, 300, 600, 345, "..."},
    {"saveToFolderOption", "saveOptionsGroup", 240, 300, 3615, 255, "Save results to this folder:"},
    {"saveBesideOriginalOption", "saveOptionsGroup", 240, 1410, 3615, 255, "Save results in folder of original file"},
};

// Rounds twips to pixels at 15 per pixel by adding 0.5 and then truncating. For example, 3615
// twips is 241.0, giving 241, and 6170 twips is 411.33, giving 411.
int pixels(int twips)
{
    return static_cast<int>(twips / 15.0 + 0.5);
}

// Picks the visible text by widget type: a caption, a group title, a line edit's contents or the
// bar's own text. Any other type, the file list among them, gives an empty string.
QString shownText(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* r = qobject_cast<QRadioButton*>(w)) return r->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<TextProgressBar*>(w)) return p->text();
    return {};
}

// Members are built in declaration order: the platform, then the context using it with default
// options, then the window over that context. The window is constructed but never shown.
class WindowLayout : public ::testing::Test {
protected:
    ScriptedPlatform desktop;
    AppContext app{desktop, {}};
    MainWindow form{app};
};

TEST_F(WindowLayout, EveryControlStandsWhereDesignedWithItsText)
{
    // 8040 by 6690 twips is 536 by 446 pixels, and equal minimum and maximum sizes forbid
    // resizing.
    EXPECT_EQ(form.size(), QSize(pixels(8040), pixels(6690)));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    for (const Designed& d : Layout) {
        SCOPED_TRACE(d.name);
        auto* w = form.findChild<QWidget*>(d.name);
        // ASSERT_NE ends the test at the first missing control, because the checks that follow
        // would use a null pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), d.parent);
        // geometry is relative to the parent, so nested controls such as the browse button are
        // checked at offsets inside their own group.
        EXPECT_EQ(w->geometry(), QRect(pixels(d.left), pixels(d.top), pixels(d.width), pixels(d.height)));
        if (d.text)
            EXPECT_EQ(shownText(w), d.text);
    }
    EXPECT_EQ(form.fileList()->toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
              "of window to reveal full names.");
    EXPECT_TRUE(form.saveToFolderOption()->isChecked());
    EXPECT_FALSE(form.saveBesideOriginalOption()->isChecked());
    EXPECT_EQ(form.progressBar()->barValue(), 0);
}

// Follows nextInFocusChain from the file list around to its start, recording each designed name
// once in the order reached. Widgets outside the table are ignored.
TEST_F(WindowLayout, TabOrderFollowsTheDesign)
{
    QStringList designed;
    for (const Designed& d : Layout)
        designed << d.name;
    QStringList chain;
    QWidget* w = form.fileList();
    do {
        if (designed.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.fileList());
    EXPECT_EQ(chain, designed);
}

TEST_F(WindowLayout, FontsAreArialOrItsMetricTwinBold)
{
    const QStringList acceptable{"Arial", "Liberation Sans"};
    struct Expect {
        QWidget* widget;
        double points;
    } expects[] = {{&form, 9},       {form.fileList(), 9},    {form.saveToFolderOption(), 9},
                   {form.outputFolderEdit(), 9}, {form.addFilesButton(), 11.25}, {form.browseButton(), 11.25},
                   {form.startButton(), 11.25}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.widget->objectName().toStdString());
        // QFontInfo gives the family the system really matched, so Liberation Sans counts where
        // Arial is absent. The point size, however, is compared on the requested font.
        const QFontInfo info(e.widget->font());
        EXPECT_TRUE(acceptable.contains(info.family())) << info.family().toStdString();
        EXPECT_TRUE(info.bold());
        EXPECT_DOUBLE_EQ(e.widget->font().pointSizeF(), e.points);
    }
}

TEST_F(WindowLayout, WindowFramesAndOptionsAreWhite)
{
    for (QWidget* w : std::initializer_list<QWidget*>{&form, form.saveOptionsGroup(), form.outputFolderGroup(), form.saveToFolderOption(),
                                                      form.saveBesideOriginalOption()}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white)) << w->objectName().toStdString();
        EXPECT_TRUE(w->autoFillBackground());
    }
    // What is painted, not only what is set: an option button's empty end shows the background.
    for (QWidget* option : {static_cast<QWidget*>(form.saveToFolderOption()), static_cast<QWidget*>(form.saveBesideOriginalOption())}) {
        // The pixel two in from the right edge at mid-height lies past the option's caption, so it
        // shows the filled background.
        const QImage shown = option->grab().toImage();
        EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() / 2), QColor(Qt::white));
    }
}
}  // namespace
