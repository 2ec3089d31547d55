#pragma once

#include "services/wsVersionService.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/PrivateHome.h"
#include "support/QStringPrinter.h"
#include "support/wsServiceFixture.h"
#include "update/UpdateTransferDriver.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <functional>
#include <memory>
#include <ostream>

// Handles events until done() holds or the time is up; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The update engine against the local service with its feed, in a private home (so the
// per-user settings file, the installation identifier and Updater.log are the test's own),
// with answered message boxes and the offers recorded instead of a window.
class UpdateFixture : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        home = std::make_unique<PrivateHome>();
        UpdaterEngine::Reset();
        UpdaterEngine::SetOfferWindow([this](const UpdateOffer& offer) { offers.append(offer); });
        UpdaterEngineExtension::InstallVersionRule();
    }

    void TearDown() override
    {
        WaitIdle();
        UpdaterEngine::SetOfferWindow({});
        UpdaterEngine::Reset();
        wsVersionService::SetVersionRule({});
        home.reset();
        wsServiceFixture::TearDown();
    }

    // Until every transfer's end has been reported: what its handler did (an offer, a message)
    // is done by then, also for a transfer that ended during a service call's wait.
    static bool WaitIdle()
    {
        return WaitFor([] { return UpdateTransferDriver::Unreported() == 0; });
    }

    // Starts the engine on the local service's feed without a check of its own.
    void StartEngine()
    {
        UpdaterEngine::Init(UpdaterEngineExtension::UpdateURL(), QStringLiteral("Vantorel"));
        WaitIdle();
    }

    // How many times the local service was asked for the feed.
    int FeedRequests()
    {
        int n = 0;
        for (const FakeLogEntry& e : Service().Log())
            n += e.path == QLatin1String("/CheckForUpdate.aspx");
        return n;
    }

    static QByteArray Log()
    {
        QFile file(UpdaterEngine::LogFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log>");
    }

    QStringList Shown() const
    {
        QStringList texts;
        for (const MessageBoxRequest& r : dialogs.shown)
            texts.append(r.text);
        return texts;
    }

    std::unique_ptr<PrivateHome> home;
    // The program's start loads the proxy list with its passwords; these tests run outside the
    // keyring's lock.
    FakeCredentialStore keyring;
    FakeMessageDialog dialogs;
    QList<UpdateOffer> offers;
};
