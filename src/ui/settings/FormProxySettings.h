#pragma once

#include "settings/ProxySettings.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The proxy settings window. It edits the entries of the live proxy list in place, so every
// change is in force for the next connection at once; closing it, whichever way, saves the
// list into the preferences. Its Test button runs the connectivity check with the values as
// edited; while that runs the button is disabled and the window cannot be closed.
class FormProxySettings : public QDialog {
    Q_OBJECT

  public:
    // The open window, or a new one when none is open.
    static FormProxySettings* Instance();
    // Shows the window modally on the list (the live list, not a copy) and returns once it
    // has been closed and the list saved.
    static void Init(ProxySettingsList& list);
    // Makes the start-up connectivity check open this window between its two tests
    // (WebServices::SetProxySettingsWindowOpener); start-up calls it once.
    static void InstallForConnectivityCheck();
    // As Init, for the start-up connectivity check between its two tests: when the window is
    // already open, waits until the user has closed it, so the last test runs on what the
    // user saved rather than under the user's hands.
    static void InitAndWait(ProxySettingsList& list);

    void ShowProtocolList();
    void ShowProxySettings(const ProxySettingsPtr& entry);
    void EnableCredentialsControls(bool enable);

    ProxySettingsPtr CurrentProxySettings() const { return mCurrentProxySettings; }
    bool TestRunning() const { return mTesting; }

    // Controls, by their names.
    QLabel* lbTitleName() const { return m_lbTitleName; }
    QLineEdit* tfAdress() const { return m_tfAdress; }
    QLineEdit* tfPort() const { return m_tfPort; }
    QLineEdit* tfUserName() const { return m_tfUserName; }
    QLineEdit* tfUserPassword() const { return m_tfUserPassword; }
    QPushButton* btnTestConnection() const { return m_btnTestConnection; }
    QPushButton* btnClose() const { return m_btnClose; }
    QListWidget* lbxProtocolSettings() const { return m_lbxProtocolSettings; }
    QLabel* lbUserPassword() const { return m_lbUserPassword; }
    QCheckBox* cbxNeedProxyCredentials() const { return m_cbxNeedProxyCredentials; }
    QLabel* lbProtocolListBoxTitle() const { return m_lbProtocolListBoxTitle; }
    QLabel* lbUserName() const { return m_lbUserName; }

    // The port text as a number: its leading whole number, 0 when there is none.
    static qint64 PortFromText(const QString& text);

  public slots:
    void done(int result) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // A deferred delete that comes while a test runs waits for the test's end.
    bool event(QEvent* event) override;

  private:
    // The text of a key in the program's language.
    static QString Text(const char* key);
    FormProxySettings();
    void Event_Open();
    // Saves the list; False when the credential store did not take a password.
    bool Event_Close();
    void Event_EnableMenuItems();

    void tfAdress_TextChange();
    void tfPort_TextChange();
    void tfUserName_TextChange();
    void tfUserPassword_TextChange();
    void btnTestConnection_Action();
    void btnClose_Action();
    void lbxProtocolSettings_CellAction(QListWidgetItem* item);
    void lbxProtocolSettings_Change();
    void cbxNeedProxyCredentials_Action(bool checked);

    void TestEnded();
    static QPointer<FormProxySettings>& Current();

    ProxySettingsList* mProxySettingsList = nullptr;
    ProxySettingsList mNoList; // shown before Init gives the live list
    ProxySettingsPtr mCurrentProxySettings;
    bool mFilling = false;
    bool mTesting = false;
    bool mClosed = false;
    bool mDeleteAfterTest = false;

    QLabel* m_lbTitleName = nullptr;
    QLineEdit* m_tfAdress = nullptr;
    QLineEdit* m_tfPort = nullptr;
    QLineEdit* m_tfUserName = nullptr;
    QLineEdit* m_tfUserPassword = nullptr;
    QPushButton* m_btnTestConnection = nullptr;
    QPushButton* m_btnClose = nullptr;
    QListWidget* m_lbxProtocolSettings = nullptr;
    QLabel* m_lb = nullptr;
    QLabel* m_lbUserPassword = nullptr;
    QCheckBox* m_cbxNeedProxyCredentials = nullptr;
    QLabel* m_lbProtocolListBoxTitle = nullptr;
    QLabel* m_lbUserName = nullptr;
};
