#pragma once

#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "model/OrderStatus.h"
#include "orders/Order.h"
#include "support/LocalClientFixture.h"
#include "ui/joblist/FormJobList.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/joblist/OrderListBox.h"

#include <QApplication>
#include <QStringList>

// The main window against the local service: a sample user logs in as the login window
// does, and the base customer's change brings the window up.
class JobListFixture : public LocalClientFixture {
  protected:
    void SetUp() override
    {
        LocalClientFixture::SetUp();
        FormJobList::FollowBaseCustomer();
    }
    void TearDown() override
    {
        // Other tests of the program set base customers too; no main window comes up for them.
        FormJobList::StopFollowingBaseCustomer();
        delete FormJobList::Existing();
        LocalClientFixture::TearDown();
    }

    FormJobList* LogInAs(const QString& uid)
    {
        const QString userID = WebServices::UserService()->Login(uid, kPassword);
        EXPECT_TRUE(Globals::Customers()->LoadCustomersByUserID(userID)) << uid.toStdString();
        FormJobList* window = FormJobList::Existing();
        EXPECT_NE(window, nullptr) << "the new base customer brings up the main window";
        return window;
    }

    static FormJobList* Window() { return FormJobList::Existing(); }
    static JobListPanel* Panel() { return Window()->JobListPanel1(); }
    static OrderListBox* List() { return Panel()->OrderListBox1(); }

    // The order numbers of the rows as shown.
    static QStringList Numbers()
    {
        QStringList out;
        for (int r = 0; r < List()->RowCount(); ++r)
            out << List()->RowOrder(r)->Number()->Text();
        return out;
    }
    static int RowOf(const QString& number) { return int(Numbers().indexOf(number)); }

    // A copy of a sample order under a new number and identifier, optionally for another
    // customer and with another order state.
    QString AddOrder(const QString& from, int number, const QString& statusID = {},
                     const QString& customerID = {})
    {
        QString id;
        WithData([&](FakeData& d) {
            const FakeRecord* source = d.Find(d.orders, "Number", from);
            ASSERT_NE(source, nullptr) << from.toStdString();
            FakeRecord copy = *source;
            id = FakeData::NewGuid();
            copy.Set("OrderID", id);
            copy.Set("Number", QString::number(number));
            copy.Set("Name", QStringLiteral("Copy %1").arg(number));
            if (!statusID.isEmpty())
                copy.Set("OrderStatusID", statusID);
            if (!customerID.isEmpty())
                copy.Set("CustomerID", customerID);
            d.orders.append(copy);
        });
        return id;
    }

    // Sample identifiers.
    static inline const QString kBergmann = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
    static inline const QString kNord = QStringLiteral("7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b");
};
