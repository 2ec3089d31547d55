#include "app/App.h"
#include "app/AppInstallation.h"
#include "app/pictures/PictureResources.h"
#include "common/ErrorReport.h"
#include "common/FileChooser.h"
#include "common/FileTypes.h"
#include "common/Globals.h"
#include "common/MessageDialog.h"
#include "common/PopupMenu.h"
#include "orders/OrderDoubts.h"
#include "platform/FreezableDisk.h"
#include "platform/ProgramEnd.h"
#include "platform/TemporaryFileList.h"
#include "platform/TerminationSignals.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/QtFileChooser.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/common/QtPopupMenu.h"

#include <QGuiApplication>
#include <exception>
#include <memory>

namespace {

void EarlyStartup()
{
    // Windows draw at the screen's own scale factor; the pictures come at 1x, 2x and 3x.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Dark mode needs nothing switched on: the platform theme's palette follows the
    // system, and the program asks DarkMode::IsDarkMode() where it picks colours.
    FileTypes::Initialize();
}

} // namespace

int main(int argc, char** argv)
{
    std::set_terminate(&App::Terminate);
    // Kept to the very end: the last-resort report may still show a message.
    static QtMessageDialog dialogs;
    static QtPopupMenu popups;
    static QtFileChooser chooser;
    // What this program knows of its own changes of orders, beside the profile's record.
    OrderDoubts::ProgramPlans plans;
    OrderDoubts::UsePlans(&plans);
    std::unique_ptr<App> app;
    try {
        EarlyStartup();
        app = std::make_unique<App>(argc, argv);
        ProgramFont::Install();
        AppInstallation::Install();
        // A crash without an exception (a null pointer, an abort) is reported as well.
        ErrorReport::InstallCrashReport(App::LongVersion(), App::BuildDate());
        MessageDialog::SetInstance(&dialogs);
        PopupMenu::SetInstance(&popups);
        FileChooser::SetInstance(&chooser);
        RegisterPictureResources();
        App::ApplicationAddMenuHandlers();
        // Asked to end from outside: in order, as when the window is closed.
        TerminationSignals::Install(app.get(), [](int) { App::EndInOrder(); });
        // Tests of the program's end only: a disk that the test freezes from outside.
        FreezableDisk::InstallFromEnvironment();
        // The display connection breaks: the platform layer ends the process with exit(),
        // past every window; a download's temporary file still goes.
        TemporaryFileList::RemoveAllAtExit(ProgramEnd::kDiskWorkMs);
        QObject::connect(app.get(), &QGuiApplication::applicationStateChanged, app.get(),
                         [](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 Globals::ActivateMe();
                         });
        // The windows are gone; the disk work of downloads ends before the process does.
        return ProgramEnd::Finish(app->Run());
    } catch (...) {
        if (!app)
            throw;
        App::ReportUnhandled(std::current_exception());
        return 0;
    }
}
