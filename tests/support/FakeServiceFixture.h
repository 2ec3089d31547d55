#pragma once

#include "fakeservice/FakeService.h"

#include <gtest/gtest.h>

// A test that talks to the local service in process over HTTPS. SetUp starts a fresh service
// on a free loopback port, makes the client trust the run's CA (VANTOREL_CA_FILE), points the
// service base URL at it and empties the proxy list (direct connection). Register operations
// on `service` in the test or in an overridden SetUp after calling this one.
class FakeServiceFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The page URL of the service, e.g. Url("UserServices.asmx").
    QString Url(const QString& page) const { return service.BaseUrl() + page; }

    FakeService service;
};
