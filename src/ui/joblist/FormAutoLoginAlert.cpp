#include "ui/joblist/FormAutoLoginAlert.h"

#include "settings/SharedPreferences.h"
#include "ui/common/FormSupport.h"
#include "ui/common/ModalWindowSlot.h"
#include "ui/common/OwnClose.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

constexpr int kWidth = 370;
constexpr int kHeight = 110;
constexpr int kMessageHeight = 51;
constexpr int kButtonTop = 85;
// The check box keeps its distance to the bottom edge when the window is resized.
constexpr int kBoxBottomGap = kHeight - 84;

using AlertSlot = ModalWindowSlot<FormAutoLoginAlert>;

FormAutoLoginAlert::MainWindowLookup& Lookup()
{
    static FormAutoLoginAlert::MainWindowLookup lookup;
    return lookup;
}

QWidget* DefaultMainWindow()
{
    if (QWidget* main = FormSupport::MainWindow())
        return main;
    return QApplication::activeWindow();
}

} // namespace

FormAutoLoginAlert* FormAutoLoginAlert::Instance()
{
    return AlertSlot::Instance();
}

void FormAutoLoginAlert::SetModalRunner(ModalRunner runner)
{
    AlertSlot::SetRunner(std::move(runner));
}

void FormAutoLoginAlert::SetMainWindowLookup(MainWindowLookup lookup)
{
    Lookup() = std::move(lookup);
}

FormAutoLoginAlert::FormAutoLoginAlert()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("FormAutoLoginAlert"));
    setWindowTitle(QString());
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false); // deleted by INIT once the answer is read
    resize(kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("stMessage"));
    mMessage->setGeometry(11, 22, 349, kMessageHeight);
    mMessage->setFont(FormSupport::SystemFont(12, true));
    mMessage->setWordWrap(true);
    mMessage->setAlignment(Qt::AlignCenter);
    mMessage->setTextFormat(Qt::PlainText);
    mMessage->setTextInteractionFlags(Qt::NoTextInteraction);
    mMessage->setAutoFillBackground(true);
    // Text in the palette's own colour, so that it stays readable in dark mode.
    mMessage->setForegroundRole(QPalette::WindowText);

    mDontShowAgain = new QCheckBox(this);
    mDontShowAgain->setObjectName(QStringLiteral("cbDontShowAgain"));
    mDontShowAgain->setGeometry(11, 84, 181, 19);
    mDontShowAgain->setFont(FormSupport::SystemFont(10));
    mDontShowAgain->setText(FormSupport::DisplayText(QStringLiteral("Label_DontShowAgain")));
    connect(mDontShowAgain, &QCheckBox::toggled, this, &FormAutoLoginAlert::cbDontShowAgain_Action);

    mCancel = new QPushButton(this);
    mCancel->setObjectName(QStringLiteral("bbCancel"));
    mCancel->setGeometry(194, kButtonTop, 77, 18);
    mCancel->setFont(FormSupport::SystemFont(10));
    mCancel->setAutoDefault(false);
    mCancel->setText(FormSupport::DisplayText(QStringLiteral("Label_Cancel")));
    connect(mCancel, &QPushButton::clicked, this, &FormAutoLoginAlert::bbCancel_Action);

    mContinue = new QPushButton(this);
    mContinue->setObjectName(QStringLiteral("bbContinue"));
    mContinue->setGeometry(283, kButtonTop, 77, 18);
    mContinue->setFont(FormSupport::SystemFont(10));
    mContinue->setAutoDefault(false);
    mContinue->setText(FormSupport::DisplayText(QStringLiteral("Label_Continue")));
    connect(mContinue, &QPushButton::clicked, this, &FormAutoLoginAlert::bbContinue_Action);

    setTabOrder(mDontShowAgain, mContinue);
    setTabOrder(mContinue, mCancel);

    Open();
}

QPoint FormAutoLoginAlert::Placement(const QRect& mainWindow, const QSize& own, const QRect& available)
{
    // Integer division drops the fraction toward zero.
    int left = mainWindow.left() + (mainWindow.width() - own.width()) / 2;
    int top = mainWindow.top();
    const int availableRight = available.left() + available.width();
    const int availableBottom = available.top() + available.height();
    // Lower and right limits first, so that a window larger than the area keeps its
    // top-left corner (and title bar) on the screen.
    top = std::max(std::min(top, availableBottom - own.height()), available.top());
    left = std::max(std::min(left, availableRight - own.width()), available.left());
    return {left, top};
}

void FormAutoLoginAlert::Open()
{
    // No menu bar to remove: a dialog here never gets one.
    Place();
}

void FormAutoLoginAlert::Place()
{
    MainWindowLookup& lookup = Lookup();
    QWidget* main = lookup ? lookup() : DefaultMainWindow();
    if (main == this)
        main = nullptr;
    QScreen* screen = main ? main->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Without a main window the question sits in the middle of the screen.
    const QRect anchor = main ? main->geometry()
                              : QRect(available.left(), available.center().y() - kHeight / 2,
                                      available.width(), available.height());
    move(Placement(anchor, size(), available));
}

void FormAutoLoginAlert::INIT(std::shared_ptr<FormResult> result, const QString& customerName)
{
    mFormResult = result ? std::move(result) : std::make_shared<FormResult>();

    QString message = FormSupport::DisplayText(QStringLiteral("Label_JobCreateWarning"));
    const QString placeholder = QStringLiteral("{customerName}");
    const qsizetype at = message.indexOf(placeholder);
    if (at >= 0)
        message.replace(at, placeholder.size(), customerName);
    mMessage->setText(message);
    FitMessage();

    // The window must outlive the modal loop, whatever the loop pumps meanwhile.
    AlertSlot::RunAndRelease(*this);
}

void FormAutoLoginAlert::FitMessage()
{
    // A long customer name can take more lines than the label's design height holds. Rather
    // than cut the question off, the window grows by the missing height and the row of the
    // box and the buttons moves down with it.
    const int extra = std::max(0, mMessage->heightForWidth(mMessage->width()) - kMessageHeight);
    mMessage->resize(mMessage->width(), kMessageHeight + extra);
    mCancel->move(mCancel->x(), kButtonTop + extra);
    mContinue->move(mContinue->x(), kButtonTop + extra);
    resize(width(), kHeight + extra); // the box follows the bottom edge
    if (extra > 0)
        Place();
}

void FormAutoLoginAlert::keyPressEvent(QKeyEvent* event)
{
    // The window has no default or cancel button: Return and Escape do nothing here (Return on
    // a focused button presses that one before it gets here).
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FormAutoLoginAlert::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    mDontShowAgain->move(mDontShowAgain->x(), height() - kBoxBottomGap);
}

void FormAutoLoginAlert::bbContinue_Action()
{
    OwnClose::Close(this);
}

void FormAutoLoginAlert::bbCancel_Action()
{
    if (mFormResult)
        mFormResult->SetCancel(true);
    OwnClose::Close(this);
}

void FormAutoLoginAlert::cbDontShowAgain_Action(bool checked)
{
    SharedPreferences().SetDontShowFormAutoLoginAlert(checked);
}
