#include "ui/update/FormForceUpdate.h"

#include "ui/update/UpdateOfferHold.h"
#include "ui/update/UpdateQuit.h"
#include "update/UpdaterEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

// The window the user types in, or the one of the program on the screen when none has the
// keyboard yet (the login window just opened).
QWidget* TheUsersWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    return nullptr;
}

} // namespace

FormForceUpdate* FormForceUpdate::Instance()
{
    static QPointer<FormForceUpdate> window;
    if (!window) {
        window = new FormForceUpdate;
        // The gate opens it at the end of the start-up check, when the user may well be typing
        // the password into the login window: beside that window, not over its fields.
        window->PlaceBeside(TheUsersWindow());
        window->show();
    }
    return window;
}

void FormForceUpdate::ShowInstance()
{
    FormForceUpdate* window = Instance();
    window->show();
    window->raise();
}

void FormForceUpdate::PlaceBeside(const QWidget* other)
{
    const QScreen* screen = other ? other->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(room.center());
    if (other) {
        // Right of it, else left, else below, else above, its top edge level with the other's.
        const QRect beside = other->frameGeometry();
        constexpr int kGap = 8;
        const QPoint places[] = {
            {beside.right() + 1 + kGap, beside.top()},
            {beside.left() - kGap - frame.width(), beside.top()},
            {beside.center().x() - frame.width() / 2, beside.bottom() + 1 + kGap},
            {beside.center().x() - frame.width() / 2, beside.top() - kGap - frame.height()}};
        for (const QPoint& at : places)
            if (room.contains(QRect(at, frame.size()))) {
                frame.moveTopLeft(at);
                break;
            }
    }
    move(frame.topLeft());
}

FormForceUpdate::FormForceUpdate()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The executable's file name, extension included.
    setWindowTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    setFixedSize(182, 120);
    mLabel1 = new QLabel(
        QStringLiteral("Sorry, this Version is out of Date. Please update to the current Version."), this);
    mLabel1->setWordWrap(true);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
    mLabel1->setGeometry(20, 14, 142, 70);
    mUpdate = new QPushButton(QStringLiteral("Update!"), this);
    mUpdate->setGeometry(96, 89, 66, 22);
    mUpdate->setFocusPolicy(Qt::NoFocus);
    mQuit = new QPushButton(QStringLiteral("Quit"), this);
    mQuit->setGeometry(18, 89, 66, 22);
    mQuit->setFocusPolicy(Qt::NoFocus);
    connect(mUpdate, &QPushButton::clicked, this, &FormForceUpdate::bbUpdate_Action);
    connect(mQuit, &QPushButton::clicked, this, &FormForceUpdate::bbQuit_Action);
    PlaceBeside(nullptr);
}

void FormForceUpdate::bbUpdate_Action()
{
    UpdaterEngine::CheckForUpdates();
    UpdateOfferHold::UserAsks();
}

void FormForceUpdate::bbQuit_Action()
{
    UpdateQuit::Request();
}
