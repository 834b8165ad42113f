#include "shell/Form1.h"

#include "ui_Form1.h"

#include "editing/ListView1Events.h"
#include "input/FileListView.h"
#include "shell/Background.h"
#include "shell/Pointer.h"
#include "shell/TextProgressBar.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
QFont DesignedFont(double points)
{
    // Arial where it is installed; fontconfig and the substitution below pick the metrically
    // identical Liberation Sans elsewhere.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}
}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::Form1>())
{
    ui_->setupUi(this);
    applyDesignedLook();
    connectHandlers();
}

Form1::~Form1()
{
    // Hide while the controls are still reachable: hiding a shown window sends events that
    // handlers of the list answer, and after this body those handlers could no longer reach it.
    hide();
}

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
    for (QWidget* widget : std::initializer_list<QWidget*>{this, Frame1(), Frame4(), Option1(), Option2()})
        PaintBackground(widget, Qt::white);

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
    connect(PushButton7(), &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton1(), &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton4(), &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton6(), &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    ListView1()->setDropHandlers(
        [this](const QMimeData* data, Qt::DropActions& effect) { ListView1_OLEDragOver(data, effect); },
        [this](const QMimeData* data, Qt::DropActions& effect) { ListView1_OLEDragDrop(data, effect); });
    ConnectListView1Handlers(*this);
    connect(PushButton2(), &QPushButton::clicked, this, [this] { PushButton2_Click(); });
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
