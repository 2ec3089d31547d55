#pragma once

#include "common/BuildInfo.h"
#include "common/ErrorReport.h"
#include "ui/common/ProgramApplication.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class Preferences;
class ProfileOLD;
class QWidget;

// The application object. Its state lives in process-wide stores (the preferences, the
// busy flags, the drag files, the job-wizard queue), so its operations are static and
// work the same under the tests' ProgramApplication.
class App : public ProgramApplication {
    Q_OBJECT

  public:
    App(int& argc, char** argv);
    ~App() override;

    // The registered application object; nullptr when the running one is not an App.
    static App* Instance();

    // Version data, from the build's project version.
    static constexpr int MajorVersion = vt::kVersionMajor;
    static constexpr int MinorVersion = vt::kVersionMinor;
    static constexpr int BugVersion = vt::kVersionPatch;
    static constexpr int NonReleaseVersion = 0;
    static constexpr int StageCode = 3; // final release
    static QString ShortVersion();
    static QString LongVersion();
    static QString PackageInfo() { return QString(); }
    // 2023-12-11 07:56:29 local time; a new object on every call.
    static QDateTime BuildDate();
    static inline const QString APPLICATIONNAME = QStringLiteral("Vantorel.exe");

    // The shared preferences store, created on first use; a failed creation throws and
    // the next call tries again.
    static Preferences& Preference();
    // The legacy profile and its folder.
    static QString PreferenceFolder();
    static ::ProfileOLD& ProfileOLD();

    // A file-browser or transfer action is running.
    static bool DisableAction();
    static void SetDisableAction(bool value);
    // A job is being dragged out of the job list.
    static bool JobDrag();
    static void SetJobDrag(bool value);
    // A running SOAP call never cancels through this.
    static bool CheckforCancel(QWidget* window);

    // The temporary drag files and the job-wizard queue.
    static std::optional<QFileInfo> TmpDragFile();
    static std::optional<QFileInfo> TmpDragFile(qint64 index);
    static void DeleteTmpFolder();
    static QList<QFileInfo>& GetJobWizzardFiles();
    static void ResetJobWizzardFiles();
    static qint64 GetMAXFILESIZE();

    // Asked before a new job begins: True lets it go on.
    static bool AutologinMandantorAlert();

    // Application events.
    static void Event_Open();
    static void Event_Close();
    static void Event_EnableMenuItems();
    // Writes the report, tells the user and asks the application to quit. Always False.
    static bool Event_UnhandledException(const ErrorReport::Error& error);

    // Menu actions; each answers False (not handled) to the menu dispatch.
    static bool MenuAbout_Action();
    static bool miCheckForUpdates_Action();
    static bool miSettingsProxySettings_Action();
    static bool miSettingsReset_Action();

    // Menu handlers by item name; the menu bar calls HandleMenuItem when an item is chosen.
    static void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    static bool HandleMenuItem(const QString& itemName);
    static void ApplicationAddMenuHandlers();

    // The platform's quit: every window is asked to close, then the event loop ends.
    static void Quit();
    // A request to end from outside (SIGTERM, SIGINT, SIGHUP): as when the window is closed,
    // a running transfer ends as its Cancel ends it, then every window closes and the program
    // ends (the preferences kept, the temporary files removed). A second request while the
    // first waits for the transfer removes the temporary files and ends at once.
    static void EndInOrder();

    // Reports an error that nothing handled; a second one while reporting is dropped,
    // since the program is ending anyway.
    static void ReportUnhandled(const std::exception_ptr& error);
    // Last resort for errors that escape even the event loop's guard.
    [[noreturn]] static void Terminate();

    // Runs the event loop: Open when it starts, Close when it quits. Returns the exit code.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;
};
