#include "update/UpdaterEngineExtension.h"

#include "services/WebServicesStartup.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace UpdaterEngineExtension {

bool AppCanStart()
{
    if (!WebServices::INIT_WebServices()) {
        // Queued, so the quit also lands when the event loop has not started yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    return true;
}

} // namespace UpdaterEngineExtension
