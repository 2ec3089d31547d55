#include "ui/update/FormForceUpdate.h"

#include "ui/common/UnaskedWindow.h"
#include "ui/update/UpdateOfferHold.h"
#include "ui/update/UpdateQuit.h"
#include "update/UpdaterEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

FormForceUpdate* FormForceUpdate::Instance()
{
    static QPointer<FormForceUpdate> window;
    if (!window) {
        window = new FormForceUpdate;
        // The gate opens it by itself at the end of the start-up check, when the user may well be
        // typing the password into the login window.
        UnaskedWindow::Show(window);
    }
    return window;
}

void FormForceUpdate::ShowInstance()
{
    UnaskedWindow::Show(Instance());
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
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void FormForceUpdate::bbUpdate_Action()
{
    UpdateOfferHold::UserAsks();
    UpdaterEngine::CheckForUpdates();
}

void FormForceUpdate::bbQuit_Action()
{
    UpdateQuit::Request();
}
