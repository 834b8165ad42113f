#include "shell/Form1.h"

#include "ui_Form1.h"

#include "conversion/PathHelpers.h"
#include "input/FileListView.h"
#include "input/FolderPicker.h"
#include "platform/Platform.h"
#include "shell/AppError.h"
#include "shell/ApplicationIdentity.h"
#include "shell/ErrorTrap.h"
#include "shell/HandCursor.h"
#include "shell/Pointer.h"
#include "shell/Settings.h"
#include "shell/TextProgressBar.h"

#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QUrl>

namespace {
// 15 twips make one pixel at 96 dots per inch.
constexpr int TwipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

// The maker's home page, opened at one start in a hundred on average.
const QString HomePageAddress = QStringLiteral("https://www.quarnell.example/velloran/");

QFont DesignedFont(double points)
{
    // Arial where it is installed; fontconfig and the substitution below pick the metrically
    // identical Liberation Sans elsewhere.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Option buttons in one frame exclude each other; a stored state may still clear both.
void SetOptionState(QRadioButton* option, bool state)
{
    if (!state && option->isChecked()) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
        return;
    }
    option->setChecked(state);
}

// The user's desktop folder followed by the separator.
QString GetDesktopFolder()
{
    const QString desktop = platform().desktopFolder();
    if (desktop.isEmpty())
        throw AppError(ErrorNumber::InvalidProcedureCall,
                       QStringLiteral("Invalid procedure call or argument: the desktop folder is unknown."));
    return desktop + QDir::separator();
}
}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::Form1>())
{
    ui_->setupUi(this);
    applyDesignedLook();
    connectHandlers();
}

Form1::~Form1() = default;

FileListView* Form1::ListView1() const { return ui_->ListView1; }
TextProgressBar* Form1::ProgressBar1() const { return ui_->ProgressBar1; }
QPushButton* Form1::PushButton1() const { return ui_->PushButton1; }
QPushButton* Form1::PushButton2() const { return ui_->PushButton2; }
QPushButton* Form1::PushButton4() const { return ui_->PushButton4; }
QPushButton* Form1::PushButton6() const { return ui_->PushButton6; }
QPushButton* Form1::PushButton7() const { return ui_->PushButton7; }
QPushButton* Form1::PushButton9() const { return ui_->PushButton9; }
QGroupBox* Form1::Frame1() const { return ui_->Frame1; }
QGroupBox* Form1::Frame4() const { return ui_->Frame4; }
QLineEdit* Form1::Text1() const { return ui_->Text1; }
QRadioButton* Form1::Option1() const { return ui_->Option1; }
QRadioButton* Form1::Option2() const { return ui_->Option2; }

void Form1::applyDesignedLook()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));

    // A fixed single border: no resizing, no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    setFont(DesignedFont(9));
    for (QPushButton* button : {PushButton1(), PushButton4(), PushButton2(), PushButton6(),
                                PushButton7(), PushButton9()})
        button->setFont(DesignedFont(11.25));

    // White behind the window, both frames and both option buttons.
    for (QWidget* widget : std::initializer_list<QWidget*>{this, Frame1(), Frame4(), Option1(), Option2()}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::white);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }

    ProgressBar1()->setText(QStringLiteral("Progress Bar"));
    ProgressBar1()->setBarValue(0);
}

void Form1::connectHandlers()
{
    for (QWidget* watched : std::initializer_list<QWidget*>{this, Frame1(), Frame4(), PushButton1(),
                                                            PushButton2(), PushButton4(), PushButton6(),
                                                            PushButton7(), PushButton9()}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
    connect(Option1(), &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2(), &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Text1(), &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(PushButton9(), &QPushButton::clicked, this, [this] { PushButton9_Click(); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // A move over a push button that the button leaves unhandled travels on to the frame or
        // window beneath; only the button's own handler may answer it.
        auto* target = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        for (QWidget* under = target->childAt(at); under && under != target; under = under->parentWidget()) {
            if (qobject_cast<QPushButton*>(under))
                return QWidget::eventFilter(watched, event);
        }
        if (watched == this)
            Form_MouseMove();
        else if (watched == Frame1())
            Frame1_MouseMove();
        else if (watched == Frame4())
            Frame4_MouseMove();
        else if (qobject_cast<QPushButton*>(watched))
            PushButton_MouseMove();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::SetMousePointer(int shape)
{
    mousePointer_ = shape;
    showPointer();
}

void Form1::SetMouseIcon(const QCursor& icon)
{
    mouseIcon_ = icon;
    hasMouseIcon_ = true;
    showPointer();
}

void Form1::showPointer()
{
    switch (mousePointer_) {
    case Pointer::Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        // Without a hand picture the arrow stands in: a pointer that vanishes over the
        // buttons would leave the user lost.
        setCursor(hasMouseIcon_ ? mouseIcon_ : QCursor(Qt::ArrowCursor));
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void Form1::Form_MouseMove()
{
    if (MousePointer() != Pointer::Hourglass)
        SetMousePointer(Pointer::Default);
}

void Form1::Frame1_MouseMove()
{
    Form_MouseMove();
}

void Form1::Frame4_MouseMove()
{
    Form_MouseMove();
}

void Form1::PushButton_MouseMove()
{
    if (MousePointer() != Pointer::Hourglass)
        SetMousePointer(Pointer::Custom);
}

void Form1::Form_Load()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.Form_Load "));
    const QString cursorFile = ApplicationFolder() + QStringLiteral("/HAND-M.CUR");

    trap.step(100, [&] { ApplySkin(*this); });
    if (trap.test(102, [&] { return FileExists(cursorFile); }))
        trap.step(104, [&] { SetMouseIcon(LoadCursorFile(cursorFile)); });
    trap.step(106, [&] {
        const int draw = static_cast<int>(platform().randomDraw() * 100) + 1;
        if (draw == 7)
            platform().openUrl(QUrl(HomePageAddress));
    });
    trap.step(130, [&] {
        setWindowTitle(ProductName);
        setWindowIcon(QIcon(QStringLiteral(":/velloran.png")));
        SetApplicationTitle();
    });
    trap.step(132, [&] {
        ListView1()->setColumnCount(1);
        ListView1()->setHeaderLabels({QStringLiteral("PSD File(s)")});
    });
    trap.step(134, [&] { ListView1()->setColumnWidth(0, TwipsToPixels(7000)); });
    trap.step(136, [&] { Text1()->setText(ReadSetting(SettingsKey::Text1, GetDesktopFolder())); });
    trap.step(138, [&] { SetOptionState(Option1(), ToBoolean(ReadSetting(SettingsKey::Option1, 1))); });
    trap.step(140, [&] { SetOptionState(Option2(), ToBoolean(ReadSetting(SettingsKey::Option2, 0))); });
    if (trap.test(142, [&] { return Option1()->isChecked(); }))
        trap.step(144, [&] { Frame4()->setEnabled(true); });
    else
        trap.step(146, [&] { Frame4()->setEnabled(false); });
}

void Form1::Option1_Click()
{
    WriteSetting(SettingsKey::Option1, BooleanText(Option1()->isChecked()));
    WriteSetting(SettingsKey::Option2, BooleanText(Option2()->isChecked()));
    Frame4()->setEnabled(Option1()->isChecked());
}

void Form1::Option2_Click()
{
    Option1_Click();
}

void Form1::Text1_Change()
{
    WriteSetting(SettingsKey::Text1, Text1()->text());
}

void Form1::PushButton9_Click()
{
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton9_Click "));
    QString folder;
    trap.step(100, [&] {
        const QString start = ReadSetting(SettingsKey::LastFolderDot, QString());
        folder = BrowseForFolder(this, QStringLiteral("Please select folder:"), start);
    });
    if (trap.test(102, [&] { return folder.isEmpty(); }))
        return;
    const QChar separator = QDir::separator();
    trap.step(104, [&] { WriteSetting(SettingsKey::LastFolderDot, folder); });
    if (trap.test(104, [&] { return !folder.endsWith(separator); }))
        trap.step(106, [&] { Text1()->setText(folder + separator); });
    else
        trap.step(108, [&] { Text1()->setText(folder); });
}
