#include "app/App.h"

#include "app/AutologinMandantorAlert.h"
#include "common/AppFlags.h"
#include "common/Globals.h"
#include "common/JobWizzardFiles.h"
#include "common/MessageDialog.h"
#include "common/RuntimeException.h"
#include "common/ServiceCalls.h"
#include "common/TmpDragFiles.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "platform/CredentialStoreKeychain.h"
#include "platform/DiskWait.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "platform/TemporaryFileList.h"
#include "services/WebServices.h"
#include "settings/SharedPreferences.h"
#include "settings/SharedProfileOLD.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/BrowserPage.h"
#include "ui/common/MenuBar1.h"
#include "ui/common/OwnClose.h"
#include "ui/common/QtTranslations.h"
#include "ui/common/TransferStarter.h"
#include "ui/joblist/FormJobList.h"
#include "ui/login/FormLogin.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/update/UpdateOfferHold.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <QAction>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

// The maker's home page, opened by About.
const QString kHomePage = QStringLiteral("https://www.vantorel.com/");

QHash<QString, std::function<bool()>>& MenuHandlers()
{
    static QHash<QString, std::function<bool()>> handlers;
    return handlers;
}

TmpDragFiles& DragFiles()
{
    static TmpDragFiles files;
    return files;
}

JobWizzardFiles& WizardFiles()
{
    return JobWizzardFiles::Queue();
}

bool gReporting = false;

bool WriteReport(const ErrorReport::Error& error, const QString& path)
{
    const QByteArray report = ErrorReport::ToWindows1252(
        ErrorReport::ReportText(error, QDateTime::currentDateTime(), ErrorReport::OperatingSystemText(),
                                App::LongVersion(), App::BuildDate()));
    return ErrorReport::WriteReportFile(path, report);
}

void ShowReportMessage(const ErrorReport::Error& error, const QString& path)
{
    MessageBoxRequest box;
    box.text = ErrorReport::MessageText(error.className, path);
    MessageDialog::Instance().Show(box);
}

} // namespace

App::App(int& argc, char** argv) : ProgramApplication(argc, argv)
{
    setApplicationVersion(ShortVersion());
    connect(this, &QCoreApplication::aboutToQuit, this, [] { Event_Close(); });
}

App::~App() = default;

App* App::Instance()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

QString App::ShortVersion()
{
    return QStringLiteral("%1.%2.%3").arg(MajorVersion).arg(MinorVersion).arg(BugVersion);
}

QString App::LongVersion()
{
    return QStringLiteral("Version ") + ShortVersion();
}

QDateTime App::BuildDate()
{
    return QDateTime(QDate(2023, 12, 11), QTime(7, 56, 29), Qt::LocalTime);
}

Preferences& App::Preference()
{
    return SharedPreferences();
}
QString App::PreferenceFolder()
{
    return ::PreferenceFolder();
}
ProfileOLD& App::ProfileOLD()
{
    return SharedProfileOLD();
}

bool App::DisableAction()
{
    return AppFlags::DisableAction();
}
void App::SetDisableAction(bool value)
{
    AppFlags::DisableAction() = value;
}
bool App::JobDrag()
{
    return AppFlags::JobDrag();
}
void App::SetJobDrag(bool value)
{
    AppFlags::JobDrag() = value;
}
bool App::CheckforCancel(QWidget*)
{
    return false;
}

std::optional<QFileInfo> App::TmpDragFile()
{
    return DragFiles().TmpDragFile();
}
std::optional<QFileInfo> App::TmpDragFile(qint64 index)
{
    return DragFiles().TmpDragFile(index);
}
void App::DeleteTmpFolder()
{
    DragFiles().DeleteTmpFolder();
}
QList<QFileInfo>& App::GetJobWizzardFiles()
{
    return WizardFiles().GetJobWizzardFiles();
}
void App::ResetJobWizzardFiles()
{
    WizardFiles().ResetJobWizzardFiles();
}
qint64 App::GetMAXFILESIZE()
{
    return JobWizzardFiles::GetMAXFILESIZE();
}
bool App::AutologinMandantorAlert()
{
    return ::AutologinMandantorAlert();
}

void App::Event_Open()
{
    struct Caption {
        QStringList path;
        const char* key;
    };
    const Caption captions[] = {
        {{QStringLiteral("FileMenu"), QStringLiteral("miCheckForUpdates")}, "Label_CheckForUpdates"},
        {{QStringLiteral("FileMenu"), QStringLiteral("miSettings")}, "Label_MenuSettings"},
        {{QStringLiteral("FileMenu"), QStringLiteral("miSettings"), QStringLiteral("miSettingsReset")},
         "Label_SettingsReset"},
        {{QStringLiteral("FileMenu"), QStringLiteral("FileQuit")}, "Label_FileQuit"},
        {{QStringLiteral("FileMenu"), QStringLiteral("MenuAbout")}, "Label_MenuAbout"},
        {{QStringLiteral("FileMenu")}, "Label_FileMenu"},
        {{QStringLiteral("EditMenu")}, "Label_EditMenu"},
        {{QStringLiteral("EditMenu"), QStringLiteral("EditCut")}, "Label_EditCut"},
        {{QStringLiteral("EditMenu"), QStringLiteral("EditCopy")}, "Label_EditCopy"},
        {{QStringLiteral("EditMenu"), QStringLiteral("EditPaste")}, "Label_EditPaste"},
        {{QStringLiteral("EditMenu"), QStringLiteral("EditClear")}, "Label_EditClear"},
        {{QStringLiteral("EditMenu"), QStringLiteral("EditSelectAll")}, "Label_EditSelectAll"},
    };
    for (const Caption& c : captions) {
        QAction* entry = MenuBar1::Instance()->Find(c.path);
        if (!entry)
            throw RuntimeException(QStringLiteral("menu entry missing: ") + c.path.join(QLatin1Char('>')));
        entry->setText(Globals::TextItems().GetText(QString::fromLatin1(c.key)));
    }

    // Qt's own dialogs speak the text language, from now and after every change of it.
    QtTranslations::FollowTextLanguage();
    // The main window comes up when the login sets the first base customer.
    FormJobList::FollowBaseCustomer();
    // An update offer from the start-up's checks opens once the login has ended: over the login
    // window it would take the keys typed for it.
    UpdateOfferHold::HoldWhile(FormLogin::Instance());
    FormLogin::Instance()->show();

    // The check waits with the window already shown; the window says that it is not ready
    // until the check ends, on every way out, unless it is gone by then.
    struct NotReadyDuringCheck {
        QPointer<FormLogin> login = FormLogin::Instance();
        NotReadyDuringCheck() { login->SetStartupCheckRunning(true); }
        ~NotReadyDuringCheck()
        {
            if (login)
                login->SetStartupCheckRunning(false);
        }
    } notReady;
    UpdaterEngineExtension::AppCanStart();
}

void App::Event_Close()
{
    Preferences& preferences = Preference();
    preferences.SetAverageUpload(Globals::averageUpload());
    preferences.SetAverageDownload(Globals::averageDownload());
    if (const CustomerPtr base = Globals::Customers()->BaseCustomer())
        preferences.SetCurrentCustomerID(base->CustomerID()->Text());
    DeleteTmpFolder();
}

void App::Event_EnableMenuItems()
{
    const QStringList items[] = {
        {QStringLiteral("FileMenu"), QStringLiteral("MenuAbout")},
        {QStringLiteral("FileMenu"), QStringLiteral("miCheckForUpdates")},
        {QStringLiteral("FileMenu"), QStringLiteral("miSettings")},
        {QStringLiteral("FileMenu"), QStringLiteral("miSettings"), QStringLiteral("miSettingsReset")},
    };
    for (const QStringList& path : items) {
        QAction* item = MenuBar1::Instance()->Find(path);
        // A missing item stops the enabling; the rest stay as they are.
        if (!item)
            return;
        item->setEnabled(MenuBar1::MayEnable(path.last()));
    }
}

bool App::Event_UnhandledException(const ErrorReport::Error& error)
{
    const QString path = ErrorReport::ReportPath();
    if (!WriteReport(error, path)) {
        // The program still ends: its state after an unhandled error cannot be trusted.
        std::fprintf(stderr, "Unhandled error %s: the report could not be written to %s\n",
                     qPrintable(error.className), qPrintable(path));
        QCoreApplication::exit(1);
        return false;
    }
    ShowReportMessage(error, path);
    QCoreApplication::exit(0);
    return false;
}

bool App::MenuAbout_Action()
{
    BrowserPage::Open(QUrl(kHomePage)); // without a browser the address is shown
    return false;
}

bool App::miCheckForUpdates_Action()
{
    if (ServiceCalls::Any())
        return false;
    UpdaterEngine::CheckForUpdates();
    UpdateOfferHold::UserAsks();
    return false;
}

bool App::miSettingsProxySettings_Action()
{
    if (ServiceCalls::Any())
        return false;
    // The live list: changes are in force for the next request.
    FormProxySettings::Init(WebServices::GetProxySettingsList());
    return false;
}

bool App::miSettingsReset_Action()
{
    // The store must not go while a call that may write it still runs.
    if (ServiceCalls::Any())
        return false;
    MessageBoxRequest box;
    box.icon = MessageBoxRequest::Icon::Warning;
    box.text = TextDictionary::ForDisplay(Globals::TextItems().GetText(QStringLiteral("miSettingsReset")));
    box.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    box.defaultButton = 0;
    box.cancelButton = 1;
    if (MessageDialog::Instance().Show(box) != 0)
        return false;
    if (!Preference().Reset()) {
        // Quitting now would bring every old setting back at the next start.
        MessageBoxRequest failed;
        failed.icon = MessageBoxRequest::Icon::Warning;
        failed.text = QStringLiteral("The settings could not be reset: the file\n%1\ncannot be deleted.")
                          .arg(QDir::toNativeSeparators(Preference().FilePath()));
        MessageDialog::Instance().Show(failed);
        return false;
    }
    Quit();
    return false;
}

void App::AddMenuHandler(const QString& itemName, std::function<bool()> handler)
{
    MenuHandlers().insert(itemName, std::move(handler));
}

bool App::HandleMenuItem(const QString& itemName)
{
    const auto it = MenuHandlers().constFind(itemName);
    return it != MenuHandlers().constEnd() && it.value() ? it.value()() : false;
}

void App::ApplicationAddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("MenuAbout"), &App::MenuAbout_Action);
    AddMenuHandler(QStringLiteral("miCheckForUpdates"), &App::miCheckForUpdates_Action);
    AddMenuHandler(QStringLiteral("miSettingsProxySettings"), &App::miSettingsProxySettings_Action);
    AddMenuHandler(QStringLiteral("miSettingsReset"), &App::miSettingsReset_Action);
}

void App::Quit()
{
    OwnClose::CloseAllWindows();
    // A window that refused to close keeps the application running.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        if (w->isVisible())
            return;
    }
    QCoreApplication::quit();
}

void App::EndInOrder()
{
    static bool ending = false;
    if (ending) {
        TemporaryFileList::RemoveAll();
        DeleteTmpFolder();
        std::_Exit(0);
    }
    ending = true;
    // No call leaves for the service from now on, and one on its way is given up: what the
    // running handler still had to send stays owed in the record of open changes, whose writes go
    // on until the handler has returned.
    ProgramEnd::Ask();
    // A save that waits for a stalled disk gives up, so that the end is not held behind it.
    DiskWait::Leave();
    // A message or a modal window that is open would hold the handler under it, and so the end.
    QTimer::singleShot(0, Instance(), [] {
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            const EventPump::ClosingOwnWindow own(modal->windowHandle());
            modal->close();
            if (QApplication::activeModalWidget() == modal)
                modal->hide();
        }
    });
    const auto end = [] {
        EventPump::OutsideWaits(Instance(), [] {
            Quit();
            // A window that refuses to close does not keep the program from ending here.
            QCoreApplication::exit(0);
        });
    };
    if (!TransferStarter::CloseRunning(end))
        end();
}

void App::ReportUnhandled(const std::exception_ptr& error)
{
    if (gReporting)
        return;
    gReporting = true;
    Event_UnhandledException(ErrorReport::Describe(error));
}

void App::Terminate()
{
    ErrorReport::Error error;
    if (const std::exception_ptr current = std::current_exception())
        error = ErrorReport::Describe(current);
    else
        error.className = QStringLiteral("UnknownException");
    // Nothing has unwound yet: the chain here still leads to where the error came from.
    if (!error.stack)
        error.stack = RuntimeException::CaptureStack();
    const QString path = ErrorReport::ReportPath();
    if (gReporting || !WriteReport(error, path)) {
        // The crash report must not replace the report of the error that got us here.
        ErrorReport::UninstallCrashReport();
        std::abort();
    }
    gReporting = true;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ShowReportMessage(error, path);
    std::_Exit(0);
}

int App::Run()
{
    QTimer::singleShot(0, this, [] { Event_Open(); });
    const int exitCode = exec();
    // A password that the keyring stores after "not kept" was said goes again: the end waits a
    // moment for the answer to a write left and for that removal; past it, the next start removes.
    CredentialStoreKeychain::FinishLateWork(CredentialStoreKeychain::kLateWorkAtEndMs);
    return exitCode;
}

bool App::notify(QObject* receiver, QEvent* event)
{
    try {
        return ProgramApplication::notify(receiver, event);
    } catch (...) {
        ReportUnhandled(std::current_exception());
        return false;
    }
}
