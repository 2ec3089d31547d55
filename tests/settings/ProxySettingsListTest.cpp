#include "PreferencesFixture.h"

#include <QJsonArray>

namespace {

using ProxyList = PreferencesFixture;
using Type = ProxySettings::enumProtocolType;

ProxySettingsPtr Entry(const QString& name, bool enable, const QString& adress, qint64 port, bool credentials,
                       const QString& user, const QString& password)
{
    auto e = std::make_shared<ProxySettings>(name, Type::SecureWebProxy);
    e->SetEnable(enable);
    e->SetAdress(adress);
    e->SetPort(port);
    e->SetNeedCredentials(credentials);
    e->SetUserName(user);
    e->SetUserPassword(password);
    return e;
}

void ExpectSame(const ProxySettings& a, const ProxySettings& b)
{
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.ProtocolType(), b.ProtocolType());
    EXPECT_EQ(a.Enable(), b.Enable());
    EXPECT_EQ(a.Adress(), b.Adress());
    EXPECT_EQ(a.Port(), b.Port());
    EXPECT_EQ(a.NeedCredentials(), b.NeedCredentials());
    EXPECT_EQ(a.UserName(), b.UserName());
    EXPECT_EQ(a.UserPassword(), b.UserPassword());
}

TEST_F(ProxyList, EntriesRoundTripInOrderWithPasswordsInTheStore)
{
    const QString longPassword = QString(60, 'x') + "é"; // more than 57 bytes
    const ProxySettingsList written = {
        Entry("Secure Web Proxy (HTTPS)", true, "proxy.example.net", 3128, true, "anna", longPassword),
        Entry("Second", false, "", 0, false, "", ""),
        Entry("Third", true, "10.0.0.1", 8080, true, "bert", "pw"),
    };
    {
        Preferences p;
        p.SetProxySettingsList(written);
    }
    const QJsonArray stored = FileObject().value("ProxySettingsList").toArray();
    ASSERT_EQ(stored.size(), 3);
    const QJsonObject first = stored.at(0).toObject();
    EXPECT_EQ(first.value("Enable"), QJsonValue(true));
    EXPECT_EQ(first.value("Name"), QJsonValue("Secure Web Proxy (HTTPS)"));
    EXPECT_EQ(first.value("ProtocolType"), QJsonValue(0));
    EXPECT_EQ(first.value("Adress"), QJsonValue("proxy.example.net"));
    EXPECT_EQ(first.value("Port"), QJsonValue(3128));
    EXPECT_EQ(first.value("NeedCredentials"), QJsonValue(true));
    EXPECT_EQ(first.value("UserName"), QJsonValue("anna"));
    for (const QJsonValue& element : stored)
        EXPECT_EQ(element.toObject().value("UserPassword"), QJsonValue("")) << "never a password in the file";
    EXPECT_FALSE(FileBytes().contains("xxxx"));
    EXPECT_EQ(store.Value("ProxySettingsList/0"), longPassword);
    EXPECT_EQ(store.Value("ProxySettingsList/2"), "pw");
    EXPECT_FALSE(store.Has("ProxySettingsList/1")) << "an empty password is no entry";

    Preferences p;
    const ProxySettingsList read = p.GetProxySettingsList();
    ASSERT_EQ(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(*read[i], *written[i]);
    }
    // New objects on every call.
    EXPECT_NE(p.GetProxySettingsList().first(), read.first());
}

TEST_F(ProxyList, EmptyListIsStoredAsAnEmptyObject)
{
    Preferences p;
    p.SetProxySettingsList({});
    EXPECT_EQ(FileObject().value("ProxySettingsList"), QJsonValue(QJsonObject()));
    EXPECT_TRUE(p.GetProxySettingsList().isEmpty());
    Preferences reread;
    EXPECT_TRUE(reread.GetProxySettingsList().isEmpty());
}

TEST_F(ProxyList, WritingTwiceKeepsOneMemberWithTheSecondListAndDropsSurplusPasswords)
{
    Preferences p;
    p.SetProxySettingsList(
        {Entry("A", true, "a", 1, true, "u", "pa"), Entry("B", true, "b", 2, true, "u", "pb")});
    p.SetProxySettingsList({Entry("C", true, "c", 3, true, "u", "pc")});
    const QByteArray bytes = FileBytes();
    EXPECT_EQ(bytes.count("\"ProxySettingsList\""), 1);
    const QJsonArray stored = FileObject().value("ProxySettingsList").toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("Name").toString(), "C");
    EXPECT_EQ(store.Value("ProxySettingsList/0"), "pc");
    EXPECT_FALSE(store.Has("ProxySettingsList/1"));
}

TEST_F(ProxyList, NullElementsAreSkippedAndOtherShapesGiveAnEmptyList)
{
    WriteFile(R"({"ProxySettingsList":[
        {"Enable":true,"Name":"A","ProtocolType":0,"Adress":"a","Port":81,"NeedCredentials":false,"UserName":"","UserPassword":""},
        null,
        {"Enable":false,"Name":"B","ProtocolType":0,"Adress":"b","Port":82,"NeedCredentials":true,"UserName":"u","UserPassword":""}
    ]})");
    {
        Preferences p;
        const ProxySettingsList read = p.GetProxySettingsList();
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read[0]->Name(), "A");
        EXPECT_EQ(read[0]->Port(), 81);
        EXPECT_EQ(read[1]->Name(), "B");
        EXPECT_TRUE(read[1]->NeedCredentials());
    }
    for (const QByteArray& json :
         {QByteArray("{}"), QByteArray(R"({"ProxySettingsList":{}})"),
          QByteArray(R"({"ProxySettingsList":[]})"), QByteArray(R"({"ProxySettingsList":"x"})")}) {
        WriteFile(json);
        Preferences p;
        EXPECT_TRUE(p.GetProxySettingsList().isEmpty()) << json.constData();
    }
}

TEST_F(ProxyList, OldBase64PasswordsMoveIntoTheStoreOnLoad)
{
    const QString password = QString(50, 'p') + "-long-enough-for-two-lines";
    QByteArray encoded = password.toUtf8().toBase64();
    encoded.insert(76, "\\r\\n");
    WriteFile(R"({"UserName":"anna","ProxySettingsList":[
        {"Enable":true,"Name":"A","ProtocolType":0,"Adress":"a","Port":81,"NeedCredentials":true,"UserName":"u","UserPassword":")" +
              encoded + R"("}]})");
    Preferences p;
    EXPECT_EQ(store.Value("ProxySettingsList/0"), password);
    const QJsonObject element = FileObject().value("ProxySettingsList").toArray().at(0).toObject();
    EXPECT_EQ(element.value("UserPassword"), QJsonValue(""));
    EXPECT_EQ(element.value("Adress"), QJsonValue("a"));
    EXPECT_EQ(FileObject().value("UserName").toString(), "anna");
    ASSERT_EQ(p.GetProxySettingsList().size(), 1);
    EXPECT_EQ(p.GetProxySettingsList().first()->UserPassword(), password);
}

TEST_F(ProxyList, ListAfterResetLivesInMemoryOnly)
{
    Preferences p;
    p.SetUserName("anna");
    p.Reset();
    p.SetProxySettingsList({Entry("A", true, "a", 1, false, "", "")});
    EXPECT_FALSE(FileExists());
    ASSERT_EQ(p.GetProxySettingsList().size(), 1);
}

TEST(ProxyEntry, ConstructorsLeaveEveryFieldEmpty)
{
    const ProxySettings plain;
    EXPECT_EQ(plain.Name(), "");
    EXPECT_EQ(static_cast<qint64>(plain.ProtocolType()), 0);
    EXPECT_FALSE(plain.Enable());
    EXPECT_EQ(plain.Adress(), "");
    EXPECT_EQ(plain.Port(), 0);
    EXPECT_FALSE(plain.NeedCredentials());
    EXPECT_EQ(plain.UserName(), "");
    EXPECT_EQ(plain.UserPassword(), "");

    const ProxySettings named("Secure Web Proxy (HTTPS)", Type::SecureWebProxy);
    EXPECT_EQ(named.Name(), "Secure Web Proxy (HTTPS)");
    EXPECT_EQ(named.ProtocolType(), Type::SecureWebProxy);
    EXPECT_FALSE(named.Enable());
    EXPECT_EQ(named.Adress(), "");
    EXPECT_EQ(named.Port(), 0);
}

} // namespace
