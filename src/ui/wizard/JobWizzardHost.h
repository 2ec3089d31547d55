#pragma once

#include "common/LookupAnswer.h"
#include "model/ModelTypes.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

class QWidget;

// What the job wizard needs of the window that starts a new job (the main window): the
// prepared order, the counted files, and the way back once the wizard ends.
class JobWizzardHost {
  public:
    virtual ~JobWizzardHost() = default;

    virtual OrderPtr WizzardOrder() const = 0;
    virtual void WizzardOrder(const OrderPtr& order) = 0;
    virtual QString WizzardJobName() const = 0;
    virtual qint64 WizzardFileCount() const = 0;
    virtual qint64 WizzardTotalFileSize() const = 0;
    // The files and folders chosen for the job, in the order chosen.
    virtual const QList<QFileInfo>& WizzardFis() const = 0;
    // Takes the wizard's upload list, closes the wizard and goes on with the job.
    virtual void JobWizzardResume() = 0;
    // Reads the job list from the service again while the wizard stays open, so that it shows
    // what the service holds before the user decides: the order may have been made though the
    // call that made it failed.
    virtual void ReadJobListAgain() = 0;
    // The window the wizard is placed over and belongs to.
    virtual QWidget* HostWindow() = 0;
};
