#pragma once

// For widget tests only: shows the transfer window in place of its modal loop and drives it
// while its run goes, then waits until it has closed.

#include "ui/common/ModalWindowSlot.h"
#include "ui/transfer/FormTransferProcess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

class TransferWindowDriver {
  public:
    using Step = std::function<void(FormTransferProcess&)>;

    // atShow runs once the window is shown, before the run's first tick. whileOpen runs at every
    // pass of the event loop while the window is open, also nested inside the run's reports; it
    // may click and type, and should do each thing once.
    explicit TransferWindowDriver(Step atShow = {}, Step whileOpen = {}, int timeoutMs = 30000)
        : m_atShow(std::move(atShow)), m_whileOpen(std::move(whileOpen))
    {
        FormTransferProcess::SetModalRunner([this, timeoutMs](FormTransferProcess& window) {
            ++shown;
            QPointer<FormTransferProcess> w(&window);
            window.show();
            if (m_atShow)
                m_atShow(window);
            QTimer poll;
            poll.setInterval(0);
            QObject::connect(&poll, &QTimer::timeout, [this, w] {
                if (w && w->isVisible() && m_whileOpen)
                    m_whileOpen(*w);
            });
            poll.start();
            closed = QTest::qWaitFor([w] { return !w || !w->isVisible(); }, timeoutMs);
            if (!closed) {
                ADD_FAILURE() << "the transfer window did not close: "
                              << (w ? (w->lbTotalTranferFiles()->text() + " | " +
                                       w->btnTransferAction()->text() + " | " + QString::number(w->height()))
                                          .toStdString()
                                    : std::string());
                if (w)
                    w->done(0);
            }
        });
    }
    ~TransferWindowDriver() { FormTransferProcess::SetModalRunner({}); }
    TransferWindowDriver(const TransferWindowDriver&) = delete;
    TransferWindowDriver& operator=(const TransferWindowDriver&) = delete;

    // Lets the last window go (deleted) so that the next test starts without one.
    static void ReleaseWindows()
    {
        if (FormTransferProcess* open = ModalWindowSlot<FormTransferProcess>::Open())
            open->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int shown = 0;
    bool closed = false;

  private:
    Step m_atShow;
    Step m_whileOpen;
};
