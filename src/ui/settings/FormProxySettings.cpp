/*
 * Edits a list of proxy entries in place through a modal window that exists at most once at a
 * time. Selecting a row loads its entry into the fields, and each change of a field goes straight
 * back into that entry, so closing has nothing to collect and there is no way to cancel. Every
 * accepted close passes through done(), which stores the entries before the window hides. Two
 * flags guard the paths: mFilling silences the list's handlers while rows are built, and mTesting
 * holds off closing and deletion while the connection test lets events run.
 */
#include "ui/settings/FormProxySettings.h"

#include "common/MessageDialog.h"
#include "common/ScopedFlag.h"
#include "common/ServiceText.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/common/MenuBar1.h"
#include "ui/common/OwnClose.h"
#include "ui/common/TypedTextFilter.h"
#include "ui/settings/PasswordNotKept.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <limits>

namespace {

// The parent owns the widget, so no caller deletes it. Position and size are in the parent's
// pixels, as no layout manages these controls.
template <typename T> T* Place(QWidget* parent, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setGeometry(left, top, width, height);
    return w;
}

} // namespace

QString FormProxySettings::Text(const char* key)
{
    return Globals::TextItems().GetText(QString::fromLatin1(key));
}

// The QPointer turns null by itself when the window is destroyed. It is returned by reference so
// that Instance() can put a new window into it.
QPointer<FormProxySettings>& FormProxySettings::Current()
{
    static QPointer<FormProxySettings> window;
    return window;
}

void FormProxySettings::InstallForConnectivityCheck()
{
    // The list is fetched at each opening, not once at installation. InitAndWait is used so that
    // the opener returns only after the window has closed, even if it was already open.
    WebServices::SetProxySettingsWindowOpener([] { InitAndWait(WebServices::GetProxySettingsList()); });
}

FormProxySettings* FormProxySettings::Instance()
{
    QPointer<FormProxySettings>& window = Current();
    // After a close the old window lives on until its deferred delete runs; mClosed keeps a quick
    // reopening from getting that dying window.
    if (!window || window->mClosed)
        window = new FormProxySettings();
    return window;
}

// Blocks until the window closes, except when it is already showing: then it returns at once and
// the list passed in is not taken up. The list is kept by address, so it must outlive the window's
// use.
void FormProxySettings::Init(ProxySettingsList& list)
{
    // A copy as a QPointer, because exec() runs an event loop in which the window may be
    // destroyed; the check after it relies on this.
    QPointer<FormProxySettings> window = Instance();
    if (window->isVisible()) { // already showing: nothing to open twice
        window->raise();
        return;
    }
    window->mProxySettingsList = &list;
    window->ShowProtocolList();
    window->exec();
    // Closed and saved; a test still running inside would have kept it open.
    if (window) {
        window->mClosed = true;
        window->deleteLater();
    }
}

// For callers that must not go on before the user is done. Init() blocks only when it opens the
// window itself, so a window already showing needs the extra wait below.
void FormProxySettings::InitAndWait(ProxySettingsList& list)
{
    const QPointer<FormProxySettings> open = Current();
    if (!open || open->mClosed || !open->isVisible()) {
        Init(list);
        return;
    }
    open->raise();
    open->activateWindow();
    // The open window is modal: this wait is its loop, so it takes the user's input for it.
    QEventLoop closed;
    // Either signal ends the wait: finished after a normal close, destroyed if the window is
    // deleted without one. With finished alone, such a deletion would leave the caller waiting for
    // good.
    connect(open, &QDialog::finished, &closed, &QEventLoop::quit);
    connect(open, &QObject::destroyed, &closed, &QEventLoop::quit);
    closed.exec();
}

FormProxySettings::FormProxySettings() : QDialog(nullptr)
{
    // The handlers use mProxySettingsList without a null check, so it points to a member list
    // until Init() supplies the real one.
    mProxySettingsList = &mNoList;
    setWindowTitle(QStringLiteral("Vantorel Settings"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size its contents ask for, and the user cannot resize it; the controls
    // sit at fixed positions and would not follow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QMenuBar* bar = MenuBar1::Instance()->CreateMenuBar(this);
    layout->setMenuBar(bar);
    for (QMenu* menu : MenuBar1::Instance()->Menus())
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Only the active window sets the menu items, so this one leaves them alone when the
            // menu opens for another.
            if (isActiveWindow())
                Event_EnableMenuItems();
        });

    auto* content = new QWidget(this);
    content->setFixedSize(594, 220);
    layout->addWidget(content);

    m_lbTitleName = Place<QLabel>(content, 304, 22, 270, 20);
    m_lbTitleName->setText(QStringLiteral("Web Proxy Server"));
    m_tfAdress = Place<QLineEdit>(content, 304, 52, 200, 22);
    // In the pattern below, 65535 matches the first branch and 65536 matches none, so that fifth
    // digit is refused. Up to four digits pass freely, 0 included; five digits with a leading zero
    // do not.
    m_tfPort = Place<QLineEdit>(content, 524, 53, 50, 22);
    // A key that would make the port larger than 65535 is refused where it is typed, rather
    // than failing every later transfer.
    m_tfPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(
            QStringLiteral("6553[0-5]|655[0-2]\\d|65[0-4]\\d\\d|6[0-4]\\d{3}|[1-5]\\d{4}|\\d{1,4}")),
        m_tfPort));
    m_tfUserName = Place<QLineEdit>(content, 409, 115, 165, 22);
    m_tfUserPassword = Place<QLineEdit>(content, 409, 147, 165, 22);
    m_tfUserPassword->setEchoMode(QLineEdit::Password);
    // One line each: a pasted line end or tab stays out of the address and the credentials.
    for (QLineEdit* field : {m_tfAdress, m_tfUserName, m_tfUserPassword})
        TypedTextFilter::Install(field, &ServiceText::OneLine);
    m_btnTestConnection = Place<QPushButton>(content, 304, 180, 131, 20);
    m_btnTestConnection->setText(QStringLiteral("Verbindung test"));
    m_btnClose = Place<QPushButton>(content, 484, 180, 90, 20);
    m_btnClose->setText(QStringLiteral("schliessen"));
    // Return in a field presses neither button: typing never closes the window by accident.
    // (On a focused button Return presses that one.)
    m_btnTestConnection->setAutoDefault(false);
    m_btnClose->setAutoDefault(false);
    m_lbxProtocolSettings = Place<QListWidget>(content, 20, 50, 272, 150);
    m_lbxProtocolSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lbxProtocolSettings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lbxProtocolSettings->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lbxProtocolSettings->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_lb = Place<QLabel>(content, 504, 54, 20, 20);
    m_lb->setText(QStringLiteral(":"));
    m_lb->setAlignment(Qt::AlignCenter);
    m_lbUserPassword = Place<QLabel>(content, 304, 148, 100, 20);
    m_lbUserPassword->setText(QStringLiteral("Password:"));
    m_cbxNeedProxyCredentials = Place<QCheckBox>(content, 304, 85, 270, 20);
    m_cbxNeedProxyCredentials->setText(QStringLiteral("Password fuer den Proxy Server erforderlich"));
    m_cbxNeedProxyCredentials->setFont(FormSupport::SystemFont(10));
    m_lbProtocolListBoxTitle = Place<QLabel>(content, 20, 20, 272, 20);
    m_lbProtocolListBoxTitle->setText(QStringLiteral("Zu konfigurierendes Protkoll:"));
    m_lbUserName = Place<QLabel>(content, 304, 116, 100, 20);
    m_lbUserName->setText(QStringLiteral("Benutzername:"));

    setTabOrder(m_tfAdress, m_tfPort);
    setTabOrder(m_tfPort, m_tfUserName);
    setTabOrder(m_tfUserName, m_tfUserPassword);
    setTabOrder(m_tfUserPassword, m_btnTestConnection);
    setTabOrder(m_btnTestConnection, m_btnClose);
    setTabOrder(m_btnClose, m_lbxProtocolSettings);
    setTabOrder(m_lbxProtocolSettings, m_cbxNeedProxyCredentials);

    connect(m_tfAdress, &QLineEdit::textChanged, this, &FormProxySettings::tfAdress_TextChange);
    connect(m_tfPort, &QLineEdit::textChanged, this, &FormProxySettings::tfPort_TextChange);
    connect(m_tfUserName, &QLineEdit::textChanged, this, &FormProxySettings::tfUserName_TextChange);
    connect(m_tfUserPassword, &QLineEdit::textChanged, this, &FormProxySettings::tfUserPassword_TextChange);
    connect(m_btnTestConnection, &QPushButton::clicked, this, &FormProxySettings::btnTestConnection_Action);
    connect(m_btnClose, &QPushButton::clicked, this, &FormProxySettings::btnClose_Action);
    connect(m_lbxProtocolSettings, &QListWidget::itemChanged, this,
            &FormProxySettings::lbxProtocolSettings_CellAction);
    connect(m_lbxProtocolSettings, &QListWidget::itemSelectionChanged, this,
            &FormProxySettings::lbxProtocolSettings_Change);
    connect(m_cbxNeedProxyCredentials, &QCheckBox::toggled, this,
            &FormProxySettings::cbxNeedProxyCredentials_Action);

    // Replaces the captions set above with the dictionary's texts, so every control must exist by
    // now.
    Event_Open();
    ShowProxySettings(nullptr);
}

void FormProxySettings::Event_Open()
{
    // The colon is added here, so the dictionary's text is expected without one.
    FitCaption(m_lbProtocolListBoxTitle, Text("lbProtocolListBoxTitle") + QLatin1Char(':'));
    FitCaption(m_cbxNeedProxyCredentials, Text("cbxNeedProxyCredentials"));
    FitCaption(m_lbUserName, Text("lbUserName") + QLatin1Char(':'));
    FitCaption(m_lbUserPassword, Text("lbPassword") + QLatin1Char(':'));
    FitCaption(m_btnTestConnection, Text("btnTestConnection"));
    FitCaption(m_btnClose, Text("btnClose"));
}

// Stores the list that WebServices holds, whichever list Init() was given. False makes done() tell
// the user that the password was not kept.
bool FormProxySettings::Event_Close()
{
    try {
        return SharedPreferences().SetProxySettingsList(WebServices::GetProxySettingsList());
    } catch (...) {
        // No preferences to write to: the edited entries stay in force for this run.
        return true;
    }
}

void FormProxySettings::Event_EnableMenuItems()
{
    // Each path leads from the menu down to the item, and its last name is also the key for
    // MayEnable. An item that Find does not return is skipped.
    const QList<QStringList> items = {{"FileMenu", "miCheckForUpdates"},
                                      {"FileMenu", "miSettings"},
                                      {"FileMenu", "miSettings", "miSettingsReset"}};
    for (const QStringList& path : items)
        if (QAction* action = MenuBar1::Instance()->Find(path))
            action->setEnabled(MenuBar1::MayEnable(path.last()));
}

void FormProxySettings::ShowProtocolList()
{
    // Dropped first, so that no change of a field can reach an entry of the previous list.
    mCurrentProxySettings = nullptr;
    {
        // Clearing and adding rows can emit the signals that the handlers take for user input. The
        // flag ends with this block, because the selection made after it must get through.
        ScopedFlag filling(mFilling, true);
        m_lbxProtocolSettings->clear();
        for (const ProxySettingsPtr& entry : *mProxySettingsList) {
            if (!entry)
                continue;
            auto* item = new QListWidgetItem(entry->Name());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(entry->Enable() ? Qt::Checked : Qt::Unchecked);
            // The address serves only to recognise the entry: the handlers compare it with the
            // list and never dereference it. The row number would not do, since null entries get
            // no row.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry.get())));
            m_lbxProtocolSettings->addItem(item);
        }
    }
    // Selecting the first row loads its entry through lbxProtocolSettings_Change. An empty list
    // gives no such signal, so the fields are emptied directly.
    if (m_lbxProtocolSettings->count() > 0)
        m_lbxProtocolSettings->setCurrentRow(0);
    else
        ShowProxySettings(nullptr);
}

void FormProxySettings::ShowProxySettings(const ProxySettingsPtr& entry)
{
    // Must come before the fields are filled: their change handlers write to the current entry,
    // and would otherwise put the new values into the one shown before.
    mCurrentProxySettings = entry;
    if (entry) {
        // Copies first: each assignment below may write back into the entry.
        const QString name = entry->Name();
        const QString adress = entry->Adress();
        const qint64 port = entry->Port();
        const bool needCredentials = entry->NeedCredentials();
        const QString user = entry->UserName();
        const QString password = entry->UserPassword();
        m_lbTitleName->setText(name);
        m_tfAdress->setText(adress);
        m_tfPort->setText(QString::number(port));
        m_cbxNeedProxyCredentials->setChecked(needCredentials);
        m_tfUserName->setText(user);
        m_tfUserPassword->setText(password);
        // The checkbox signals only when its tick changes, so moving between two entries with the
        // same setting needs this call. With needCredentials false it also empties the user name
        // and password in the entry itself, so selecting the row is enough to clear them.
        EnableCredentialsControls(needCredentials);
    } else {
        // No entry is current here, so the handlers these calls trigger write nothing.
        m_lbTitleName->clear();
        m_tfAdress->clear();
        m_tfPort->clear();
        m_tfUserName->clear();
        m_tfUserPassword->clear();
        m_cbxNeedProxyCredentials->setChecked(false);
        EnableCredentialsControls(false);
    }
}

void FormProxySettings::EnableCredentialsControls(bool enable)
{
    // Switching off erases the credentials from the entry, not just from view; ticking the box
    // again brings back empty fields. Without a current entry only the enabled state changes.
    if (!enable && mCurrentProxySettings) {
        mCurrentProxySettings->SetUserName(QString());
        mCurrentProxySettings->SetUserPassword(QString());
        m_tfUserName->clear();
        m_tfUserPassword->clear();
    }
    for (QWidget* w : {static_cast<QWidget*>(m_lbUserName), static_cast<QWidget*>(m_tfUserName),
                       static_cast<QWidget*>(m_lbUserPassword), static_cast<QWidget*>(m_tfUserPassword)})
        w->setEnabled(enable);
}

// Reads an optional sign and the leading digits and ignores the rest: "80a" gives 80, "-12" gives
// -12, and empty text gives 0.
qint64 FormProxySettings::PortFromText(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense; the limit of 128 keeps to 0 through 9.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        const int digit = t[i].unicode() - '0';
        // Tested before multiplying, as signed overflow is undefined. With value
        // 922337203685477580 a 7 still fits and gives the maximum, while an 8 returns the limit
        // instead.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void FormProxySettings::tfAdress_TextChange()
{
    if (mCurrentProxySettings)
        mCurrentProxySettings->SetAdress(m_tfAdress->text());
}

// An emptied field stores port 0 in the entry.
void FormProxySettings::tfPort_TextChange()
{
    if (mCurrentProxySettings)
        mCurrentProxySettings->SetPort(PortFromText(m_tfPort->text()));
}

void FormProxySettings::tfUserName_TextChange()
{
    if (mCurrentProxySettings)
        mCurrentProxySettings->SetUserName(m_tfUserName->text());
}

void FormProxySettings::tfUserPassword_TextChange()
{
    if (mCurrentProxySettings)
        mCurrentProxySettings->SetUserPassword(m_tfUserPassword->text());
}

// Also runs when ShowProxySettings sets the tick. The new entry is current by then, so it is given
// the value it already has.
void FormProxySettings::cbxNeedProxyCredentials_Action(bool checked)
{
    if (!mCurrentProxySettings)
        return;
    EnableCredentialsControls(checked);
    mCurrentProxySettings->SetNeedCredentials(checked);
}

void FormProxySettings::lbxProtocolSettings_CellAction(QListWidgetItem* item)
{
    // Setting up rows must not count as the user ticking them.
    if (mFilling || !item)
        return;
    auto* raw = static_cast<ProxySettings*>(item->data(Qt::UserRole).value<void*>());
    for (const ProxySettingsPtr& entry : *mProxySettingsList)
        if (entry.get() == raw)
            entry->SetEnable(item->checkState() == Qt::Checked);
}

void FormProxySettings::lbxProtocolSettings_Change()
{
    if (mFilling)
        return;
    const QList<QListWidgetItem*> selected = m_lbxProtocolSettings->selectedItems();
    if (selected.isEmpty()) {
        ShowProxySettings(nullptr);
        return;
    }
    // Looks up the list's own pointer for the row, which ShowProxySettings then keeps as the
    // current entry. If the list no longer holds it, the fields are emptied.
    auto* raw = static_cast<ProxySettings*>(selected.first()->data(Qt::UserRole).value<void*>());
    for (const ProxySettingsPtr& entry : *mProxySettingsList)
        if (entry.get() == raw) {
            ShowProxySettings(entry);
            return;
        }
    ShowProxySettings(nullptr);
}

void FormProxySettings::btnTestConnection_Action()
{
    if (mTesting)
        return;
    // The check lets events run while it waits. Closing is refused and a deferred delete waits
    // for the end meanwhile; should the window go all the same, nothing here touches it after.
    QPointer<FormProxySettings> self(this);
    // Set before the check starts, since a click, a close or a delete can arrive while it waits.
    mTesting = true;
    m_btnTestConnection->setEnabled(false);
    // Declared outside the block, whose end runs TestEnded() before the message appears; the
    // window can thus be closed again while the user reads it.
    bool connected = false;
    {
        // A guard, so that the test also ends if the check throws; otherwise the window would
        // refuse to close from then on.
        const auto ended = qScopeGuard([self] {
            if (self)
                self->TestEnded();
        });
        connected = WebServices::IsConnected(false);
    }
    if (!self)
        return;
    MessageDialog::Inform(connected ? QStringLiteral("connected successfully")
                                    : QStringLiteral("not connected"));
}

// Lifts the hold on closing, then carries out a delete that came during the test. The timer
// belongs to the application and fires after this call has returned, so the window is not deleted
// inside its own method; if it is already gone, the pointer is null and nothing happens.
void FormProxySettings::TestEnded()
{
    mTesting = false;
    m_btnTestConnection->setEnabled(true);
    // Qt takes a deferred delete once per object: the one held back is done from outside.
    if (mDeleteAfterTest)
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [window = QPointer<FormProxySettings>(this)] { delete window.data(); });
}

void FormProxySettings::btnClose_Action()
{
    OwnClose::Close(this);
}

void FormProxySettings::closeEvent(QCloseEvent* event)
{
    if (mTesting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool FormProxySettings::event(QEvent* event)
{
    // Returning true without calling the base class consumes the delete, so the window outlives
    // the test; the flag makes TestEnded() catch up on it.
    if (event->type() == QEvent::DeferredDelete && mTesting) {
        mDeleteAfterTest = true;
        return true;
    }
    return QDialog::event(event);
}

void FormProxySettings::done(int result)
{
    // Escape reaches this through reject() without a close event, so the check in closeEvent alone
    // would not hold the window open.
    if (mTesting)
        return;
    // Saved before QDialog::done(), which emits finished: a caller waiting in InitAndWait goes on
    // only once the entries have been handed to the preferences.
    const bool passwordsKept = Event_Close();
    QDialog::done(result);
    // As the window closes, and only at the first close that could not keep a password.
    if (!passwordsKept)
        PasswordNotKept::Say(PasswordNotKept::Which::Proxy);
}
