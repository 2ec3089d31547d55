#include "update/UpdateTransferDriver.h"

#include "platform/EventPump.h"
#include "update/UpdateTransfer.h"

#include <QList>
#include <QTimer>

#include <curl/curl.h>

#include <utility>

namespace {

// The update transfers run from a repeating timer, not from a wait under a handler: the update
// window's Cancel and close come through the ordinary event loop while they run.
struct Driver {
    CURLM* multi = nullptr;
    QTimer* timer = nullptr; // never deleted: it is kept until the process ends
    QList<std::shared_ptr<UpdateTransfer>> running;
    QList<std::pair<std::shared_ptr<UpdateTransfer>, int>> refused;
    bool performing = false;
    // Ended transfers whose finished handler has not run yet (deferred past a wait).
    int reporting = 0;
    UpdateTransferDriver::MultiMaker makeMulti = &curl_multi_init;
};

Driver& DriverState()
{
    static Driver driver;
    return driver;
}

} // namespace

void UpdateTransferDriver::Run(std::shared_ptr<UpdateTransfer> transfer)
{
    Driver& d = DriverState();
    if (!d.timer) {
        d.timer = new QTimer;
        d.timer->setInterval(kTickMs);
        QObject::connect(d.timer, &QTimer::timeout, d.timer, &UpdateTransferDriver::Tick);
    }
    if (!d.multi)
        d.multi = d.makeMulti();
    if (!d.timer->isActive())
        d.timer->start();
    const CURLcode prepared = transfer->Prepare();
    if (prepared != CURLE_OK || !d.multi || curl_multi_add_handle(d.multi, transfer->Handle()) != CURLM_OK) {
        d.refused.append({std::move(transfer), prepared != CURLE_OK ? prepared : CURLE_FAILED_INIT});
        return;
    }
    d.running.append(std::move(transfer));
}

void UpdateTransferDriver::Tick()
{
    Driver& d = DriverState();
    // libcurl may not be driven again from within one of its own callbacks.
    if (!d.timer || d.performing)
        return;
    QList<std::pair<std::shared_ptr<UpdateTransfer>, int>> ended = std::exchange(d.refused, {});
    if (d.multi && !d.running.isEmpty()) {
        d.performing = true;
        int stillRunning = 0;
        curl_multi_perform(d.multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(d.multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* easy = msg->easy_handle;
            const int result = msg->data.result;
            curl_multi_remove_handle(d.multi, easy);
            for (qsizetype i = 0; i < d.running.size(); ++i) {
                if (d.running[i]->Handle() == easy) {
                    ended.append({d.running.takeAt(i), result});
                    break;
                }
            }
        }
        d.performing = false;
    }
    // Nothing left to drive: the timer rests until the next Run (a handler may start one).
    if (d.running.isEmpty() && d.refused.isEmpty())
        d.timer->stop();
    // Handlers run after the drive: they may pump events (a modal box) and so tick again. A
    // handler offers a window or says what failed, so it never runs inside a handler's wait.
    for (const auto& end : ended) {
        const auto transfer = end.first;
        const int result = end.second;
        // Counted until the handler has returned, or the deferred work is dropped unrun.
        ++d.reporting;
        const std::shared_ptr<int> counted(&d.reporting, [](int* reporting) { --*reporting; });
        EventPump::OutsideWaits(d.timer, [transfer, result, counted] { transfer->Finish(result); });
    }
}

int UpdateTransferDriver::Unreported()
{
    return Pending() + DriverState().reporting;
}

bool UpdateTransferDriver::Started()
{
    return DriverState().multi != nullptr;
}

bool UpdateTransferDriver::Ticking()
{
    return DriverState().timer && DriverState().timer->isActive();
}

int UpdateTransferDriver::Pending()
{
    const Driver& d = DriverState();
    return static_cast<int>(d.running.size() + d.refused.size());
}

void UpdateTransferDriver::Reset()
{
    Driver& d = DriverState();
    for (const std::shared_ptr<UpdateTransfer>& transfer : std::as_const(d.running))
        curl_multi_remove_handle(d.multi, transfer->Handle());
    d.running.clear();
    d.refused.clear();
    if (d.multi)
        curl_multi_cleanup(d.multi);
    d.multi = nullptr;
    d.makeMulti = &curl_multi_init;
    if (d.timer)
        d.timer->stop();
}

void UpdateTransferDriver::SetMultiMaker(MultiMaker maker)
{
    DriverState().makeMulti = maker ? maker : &curl_multi_init;
}
