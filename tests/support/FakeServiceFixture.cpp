#include "support/FakeServiceFixture.h"

#include "services/CurlShare.h"
#include "services/WebServices.h"

void FakeServiceFixture::SetUp()
{
    ASSERT_TRUE(service.Start()) << "the local service did not start";
    qputenv("VANTOREL_CA_FILE", service.CaFile().toUtf8());
    WebServices::SetWebServiceBaseURL(service.BaseUrl());
    WebServices::GetProxySettingsList().clear();
}

void FakeServiceFixture::TearDown()
{
    // The connections the test left open close first: the service's stop would wait for them.
    CurlShare::Reset();
    service.Stop();
    WebServices::SetTimeLimitsForTests(0, 0);
    qunsetenv("VANTOREL_CA_FILE");
    WebServices::GetProxySettingsList().clear();
}
