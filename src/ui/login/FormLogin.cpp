#include "ui/login/FormLogin.h"

#include "common/BuildInfo.h"
#include "common/Pictures.h"
#include "ui/common/MenuBar1.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

FormLogin* FormLogin::Instance()
{
    static QPointer<FormLogin> instance;
    if (!instance)
        instance = new FormLogin;
    return instance;
}

FormLogin::FormLogin()
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Vantorel"));
    MenuBar1::Instance()->Install(this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    mLogo = new QLabel(QStringLiteral("Vantorel"), central);
    mLogo->setObjectName(QStringLiteral("LogoArea"));
    mLogo->setAlignment(Qt::AlignCenter);
    mLogo->setMinimumSize(320, 120);
    if (const QIcon* logo = FormStartupLogo()) {
        mLogo->setPixmap(logo->pixmap(QSize(256, 64)));
    } else {
        QFont logoFont = mLogo->font();
        logoFont.setPointSizeF(logoFont.pointSizeF() * 2.5);
        logoFont.setBold(true);
        mLogo->setFont(logoFont);
    }

    mVersion = new QLabel(vt::BuildVersionString(), central);
    mVersion->setObjectName(QStringLiteral("label_Version"));
    mVersion->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    layout->addWidget(mLogo, 1);
    layout->addWidget(mVersion);
    setCentralWidget(central);
    resize(420, 300);
}
