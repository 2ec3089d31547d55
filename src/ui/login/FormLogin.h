#pragma once

#include <QMainWindow>

class QLabel;

// The login window: the product logo and the version. It is created on first use and
// the same window is returned afterwards; closing it only hides it.
class FormLogin : public QMainWindow {
    Q_OBJECT

  public:
    static FormLogin* Instance();

    QLabel* LogoArea() const { return mLogo; }
    QLabel* VersionLabel() const { return mVersion; }

  private:
    FormLogin();

    QLabel* mLogo = nullptr;
    QLabel* mVersion = nullptr;
};
