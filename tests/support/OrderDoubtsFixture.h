#pragma once

#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/FakeMessageDialog.h"
#include "support/PrivateHome.h"
#include "support/wsServiceFixture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

// The real order and user clients against the local service, with the profile's record of doubts
// in a private home: a program is a login of a user (NewProgram), and what it sends is read from
// the service's log.
class OrderDoubtsFixture : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        WebServices::SetUserService(std::make_shared<wsUserService>());
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
        service = WebServices::WebServiceBaseURL();
        path = OrderDoubtsFile::DefaultPath();
        ASSERT_TRUE(path.startsWith(home.path())) << path.toStdString();
    }
    void TearDown() override
    {
        // What the test's record told once its wait ended goes to this test's dialog, not the next one's.
        QCoreApplication::processEvents();
        OrderDoubts::Reset(); // this program ends while its profile is still there
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
        wsServiceFixture::TearDown();
    }

    // The program ends and a new one logs in as the user with the service at that address.
    void NewProgram(const QString& user, const QString& address = {})
    {
        OrderDoubts::Reset();
        Globals::Customers()->Clear();
        const QString userID = WebServices::UserService()->Login(user, kPassword);
        OrderDoubts::Resume(address.isEmpty() ? service : address, user);
        ASSERT_TRUE(Globals::Customers()->LoadCustomersByUserID(userID)) << user.toStdString();
        Service().ClearLog();
    }

    // A copy of a sample order (4701: new; 4703: ready) for the customer, under its own number and ID.
    QString CopyOrder(const QString& customerID = kBergmann, const QString& from = QStringLiteral("4701"))
    {
        QString id;
        local->WithData([&](FakeData& d) {
            FakeRecord copy = *d.Find(d.orders, "Number", from);
            id = FakeData::NewGuid();
            copy.Set("OrderID", id);
            copy.Set("Number", QString::number(++number));
            copy.Set("CustomerID", customerID);
            d.orders.append(copy);
        });
        return id;
    }

    // The order as the service holds it now (a page opened before a change).
    OrderPtr Page(const QString& orderID)
    {
        const LookupAnswer<OrderPtr> read = WebServices::OrderService()->GetOrderByID(orderID);
        EXPECT_FALSE(read.Failed());
        return read.Failed() ? nullptr : read.Value();
    }

    // The change reached the service, and its answer was lost: the service holds the values,
    // and the order's doubt is kept.
    void LeaveOpen(const OrderDoubts::Doubt& doubt)
    {
        for (const OrderDoubts::Update& update : doubt.decisive)
            ASSERT_TRUE(WebServices::OrderService()->UpdateOrder(doubt.orderID, update.name, update.value));
        OrderDoubts::Add(doubt);
        Service().ClearLog();
    }

    static OrderDoubts::Doubt ReleaseOf(const QString& orderID, const QString& customerID = kBergmann)
    {
        OrderDoubts::Doubt doubt;
        doubt.kind = OrderDoubts::Kind::Release;
        doubt.orderID = orderID;
        doubt.customerID = customerID;
        doubt.decisive = {{"ProductionReleaseBy", kBergmannUser}};
        doubt.owed = {{"Sighted", "20261216071000"}, {"SightedBy", kBergmannUser}};
        doubt.mail =
            SellerMail::Letter{kSeller, "k.bergmann@bergmann-foto.example", "verkauf@orvenwald.example",
                               "Vantorel - New Job - BFG - " + orderID, "Auftrag\rÄnderung \"eilig\"\r"};
        return doubt;
    }

    // The updates sent for the order, as name=value, in order.
    QStringList UpdatesSent(const QString& orderID)
    {
        QStringList out;
        for (const FakeLogEntry& e : Requests("UpdateOrder"))
            if (Param(e, "orderID").compare(orderID, Qt::CaseInsensitive) == 0)
                out << Param(e, "propertyName") + "=" + Param(e, "propertyValue");
        return out;
    }
    // The subjects of the mails sent, in order.
    QStringList MailsSent()
    {
        QStringList out;
        for (const FakeLogEntry& e : Requests("SendMail"))
            out << Param(e, "subject");
        return out;
    }
    static QString Param(const FakeLogEntry& entry, const QString& name)
    {
        const auto m = QRegularExpression(QStringLiteral("<(?:\\w+:)?%1\\b[^>]*>([^<]*)<").arg(name))
                           .match(QString::fromUtf8(entry.body));
        return m.captured(1).replace("&quot;", "\"").replace("&amp;", "&");
    }

    // The user's whole job list, as the main window reads it after the login.
    void ReadList(const QString& customerID = kBergmann)
    {
        bool loaded = false;
        WebServices::OrderService()->GetOrdersByCustomerID(customerID, &loaded);
        ASSERT_TRUE(loaded);
        QCoreApplication::processEvents(); // what a settlement tells comes after the read
    }

    // The words told so far, one message a line.
    QString Told() const
    {
        QStringList out;
        for (const MessageBoxRequest& shown : messages.shown)
            out << shown.text;
        return out.join('\n');
    }

    static inline const QString kSeller = QStringLiteral("5e11e400-0000-4000-8000-0000000000aa");
    PrivateHome home;
    FakeMessageDialog messages;
    QString service;
    QString path;
    int number = 4790;
};
