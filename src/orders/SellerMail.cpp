/*
 * Turns an order and its customer into the letter a seller receives and hands it to the installed
 * sender. LetterOf and Rewritten both go through ValuesOf, which copies display texts and work
 * flags into a plain Values, and then through Subject and Body, so a letter written again has the
 * layout of a new one. InstallSender has to run before Send, since Send refuses while the sender
 * is empty.
 */
#include "orders/SellerMail.h"

#include "model/Customer.h"
#include "orders/Order.h"

#include <QUrl>

namespace SellerMail {

// Unwanted characters are dropped without a space in their place: "Spring\r\nSale" comes out as
// "SpringSale". The Unicode line and paragraph separators are tested by name because their
// category is not Other_Control.
QString MailValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // DEL breaks no line and the stored name keeps it, so the mail keeps it too.
    for (const QChar c : text)
        if ((c.category() != QChar::Other_Control || c == QChar(0x7F)) && c != QChar::LineSeparator &&
            c != QChar::ParagraphSeparator)
            out.append(c);
    return out;
}

Values ValuesOf(const Order& order, const Customer& base)
{
    Values v;
    v.companyName = base.CompanyName()->Text();
    v.companyCode = base.CompanyCode()->Text();
    v.number = order.Number()->Text();
    v.name = order.Name()->Text();
    v.quantity = order.Quantity()->Text();
    v.send = order.ProductionRelease().DateTimeDisplayString();
    v.delivery = order.RequestedDeliver().DateTimeDisplayString();
    v.clipping = order.Clipping();
    v.masking = order.Masking();
    v.alphaMask = order.AlphaMask();
    v.colorCorrection = order.ColorCorrection();
    v.composing = order.Composing();
    v.vectorization = order.Vectorization();
    v.orderID = order.OrderID()->Text();
    return v;
}

QString Subject(const Values& v)
{
    return QStringLiteral("Vantorel - New Job - ") + MailValue(v.companyCode) + QStringLiteral(" - ") +
           MailValue(v.number) + QStringLiteral(" - ") + MailValue(v.name);
}

QString SellerPageAddress(const QString& orderID)
{
    // Percent-encoding gives plain ASCII, so fromLatin1 loses nothing, and an "&" in the ID
    // becomes "%26" and cannot begin a second query parameter.
    return QStringLiteral("https://") + QLatin1String(kJobsWebHost) +
           QStringLiteral("/Seller.aspx?orderID=") + QString::fromLatin1(QUrl::toPercentEncoding(orderID));
}

QString Body(const Values& v, bool withCompanyLine)
{
    const QChar cr(13);
    QString body;
    if (withCompanyLine)
        body += QStringLiteral("Company:   ") + MailValue(v.companyName) + cr;
    body += QStringLiteral("Number:   ") + MailValue(v.number) + cr;
    body += QStringLiteral("Name:     ") + MailValue(v.name) + cr;
    body += QStringLiteral("Amount:   ") + MailValue(v.quantity) + cr;
    body += QStringLiteral("Send:     ") + MailValue(v.send) + cr;
    body += QStringLiteral("Delivery: ") + MailValue(v.delivery) + cr;
    body += QStringLiteral("Todo:     ");
    if (v.clipping)
        body += QStringLiteral("Clipping, ");
    if (v.masking)
        body += QStringLiteral("Masking, ");
    if (v.alphaMask)
        body += QStringLiteral("Alphamask, ");
    if (v.colorCorrection)
        body += QStringLiteral("Colorcorrection, ");
    if (v.composing)
        body += QStringLiteral("Retouching, ");
    if (v.vectorization)
        body += QStringLiteral("Vectorization");
    // Each task before vectorization brings its own separator, so clipping and masking give
    // "Clipping, Masking, ", cut here to "Clipping, Masking". With no task the line ends in blanks
    // without a comma and stays whole.
    if (body.endsWith(QStringLiteral(", ")))
        body.chop(2);
    body += cr;
    body += QStringLiteral("Link:     ") + SellerPageAddress(v.orderID);
    return body;
}

namespace {
Sender& InstalledSender()
{
    // Built on first use, so it exists however early InstallSender is called.
    static Sender sender;
    return sender;
}
} // namespace

Letter LetterOf(const Order& order, const Customer& base, bool withCompanyLine)
{
    const Values values = ValuesOf(order, base);
    return {base.SallerID()->Text(), base.Mail()->Text(), base.NewMailToSeller()->Text(), Subject(values),
            Body(values, withCompanyLine)};
}

Letter Rewritten(const Letter& kept, const Order& order, const Customer& base)
{
    // Only a letter in the form Body writes is written again; one of another form (an earlier
    // version's) goes as it was kept.
    const bool withCompanyLine = kept.body.startsWith(QLatin1String("Company:   "));
    // These labels must match the ones Body writes, blanks included; if only Body's changed,
    // letters in the new layout would be returned here unrefreshed.
    if (!withCompanyLine && !kept.body.startsWith(QLatin1String("Number:   ")))
        return kept;
    const Values values = ValuesOf(order, base);
    return {kept.sellerID, kept.from, kept.to, Subject(values), Body(values, withCompanyLine)};
}

void InstallSender(Sender sender)
{
    InstalledSender() = std::move(sender);
}

CallOutcome Send(const Letter& letter)
{
    const Sender& sender = InstalledSender();
    return sender ? sender(letter) : CallOutcome::Refusal();
}

} // namespace SellerMail
