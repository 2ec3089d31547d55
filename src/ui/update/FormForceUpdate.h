#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Tells that this build is below the minimum version: "Update!" starts an update check,
// "Quit" ends the program. Not modal, no close box; the login window stays usable beside
// it. One window per run.
class FormForceUpdate : public QWidget {
    Q_OBJECT

  public:
    // The window, created and shown on first use.
    static FormForceUpdate* Instance();
    // The gate's way of showing it.
    static void ShowInstance();

    QLabel* Label1() const { return mLabel1; }
    QPushButton* bbUpdate() const { return mUpdate; }
    QPushButton* bbQuit() const { return mQuit; }

  private:
    FormForceUpdate();
    // Beside the window (the login), so that it covers none of its fields; centred without one.
    void PlaceBeside(const QWidget* other);
    void bbUpdate_Action();
    void bbQuit_Action();

    QLabel* mLabel1 = nullptr;
    QPushButton* mUpdate = nullptr;
    QPushButton* mQuit = nullptr;
};
