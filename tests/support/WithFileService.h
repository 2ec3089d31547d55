#pragma once

// For widget tests only: the real file service client on top of a fixture that points the
// client at the local service, and no transfer window left over afterwards.

#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/TransferWindowDriver.h"

#include <QTemporaryDir>
#include <memory>

template <class Base> class WithFileService : public Base {
  protected:
    void SetUp() override
    {
        Base::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        TransferWindowDriver::ReleaseWindows();
        WebServices::SetFileTransferService(nullptr);
        Base::TearDown();
    }

    QTemporaryDir dir; // local files of the test
};
