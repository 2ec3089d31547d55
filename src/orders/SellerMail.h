#pragma once

#include "common/CallOutcome.h"

#include <QString>
#include <functional>

class Customer;
class Order;

// The mail that tells the seller about a released order. One builder for every release:
// the order detail's release adds the company line, the new-job release does not.
namespace SellerMail {

struct Values {
    QString companyName; // shown as the first line only when withCompanyLine
    QString companyCode;
    QString number;
    QString name;
    QString quantity;
    QString send;     // release time as shown to the user
    QString delivery; // requested delivery as shown to the user
    bool clipping = false;
    bool masking = false;
    bool alphaMask = false;
    bool colorCorrection = false;
    bool composing = false;
    bool vectorization = false;
    QString orderID;
};

// The values of an order released for the base customer: the release and delivery times
// as the user sees them (local time).
Values ValuesOf(const Order& order, const Customer& base);

// "Vantorel - New Job - " code " - " number " - " name, one line.
QString Subject(const Values& v);
// Lines separated by a carriage return alone; the last line (the seller page) has no end.
QString Body(const Values& v, bool withCompanyLine);
// The seller's page of an order on the jobs web host.
QString SellerPageAddress(const QString& orderID);
// An order or customer value as it may stand in a mail: control characters (CR, LF, tab,
// ...) but DEL removed, so a value cannot add lines or headers.
QString MailValue(const QString& text);

inline constexpr char kJobsWebHost[] = "jobs.orvenwald.com";

// The mail of one release as it goes to the user service.
struct Letter {
    QString sellerID;
    QString from;
    QString to;
    QString subject;
    QString body;
};
// The letter of an order released for the base customer.
Letter LetterOf(const Order& order, const Customer& base, bool withCompanyLine);
// A letter kept for later, written again from the order as the service holds it when it goes (its
// delivery date, name and amount may have changed since): the same sender, seller and lines. A
// letter that Body did not write is given back as it is.
Letter Rewritten(const Letter& kept, const Order& order, const Customer& base);

// Sends a letter; start-up installs the user service's sending (InstallSender). How the call
// ended; a refusal when nothing is installed.
using Sender = std::function<CallOutcome(const Letter&)>;
void InstallSender(Sender sender);
CallOutcome Send(const Letter& letter);

} // namespace SellerMail
