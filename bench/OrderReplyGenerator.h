/*
 * Builds a synthetic order list as XML text and turns such a reply back into order entities, so
 * that a bench can measure the reading without a service. The constructor draws small pools of
 * ids, then Reply appends one element per order, choosing each field's value from its name in
 * OrderFieldTable. A single random level per order decides which stages have dates and users, so
 * the fields of one order agree with each other. ReadOrders is the opposite direction and needs
 * nothing from the generator but the text.
 */
#pragma once

// A reply of generated orders as the order service sends them: every order property in
// element order, stages reached at random in the order an order passes them, operation
// records once production has started. The same seed gives the same reply.

#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "model/XmlParse.h"
#include "orders/Order.h"
#include "orders/OrderFields.h"
#include "services/wsCall.h"

#include <QDateTime>
#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace bench {

// Each draw advances one shared engine, so a second Reply on the same object differs from the
// first; construct a new Generator with the same seed to repeat a reply.
class Generator {
  public:
    explicit Generator(unsigned seed) : m_rng(seed)
    {
        // The pools are drawn before any order, so orders share users, customers, companies and
        // sellers. Each pool must keep at least one id, because Pick cannot choose from none.
        for (int i = 0; i < 24; ++i)
            m_users << Guid();
        for (int i = 0; i < 6; ++i)
            m_customers << Guid();
        for (int i = 0; i < 3; ++i)
            m_companies << Guid();
        for (int i = 0; i < 2; ++i)
            m_sellers << Guid();
    }

    QString Reply(int count)
    {
        QString out;
        // A capacity estimate in characters per order, which spares repeated regrowth; longer
        // orders still fit.
        out.reserve(count * 6200);
        out += QStringLiteral("<Orders>");
        for (int i = 0; i < count; ++i)
            AppendOrder(out, i);
        out += QStringLiteral("</Orders>");
        return out;
    }

  private:
    // Both bounds of the distribution are inclusive, hence n - 1: Pick(6) gives 0 to 5. n must be
    // at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // Pick(100) gives 0 to 99, so 0 percent never holds and 100 always does; either way one draw
    // is used.
    bool Chance(int percent) { return Pick(100) < percent; }

    QString Guid()
    {
        static const char hex[] = "0123456789abcdef";
        QString g;
        for (int i = 0; i < 32; ++i) {
            // Hyphens go in before digits 8, 12, 16 and 20, giving groups of 8-4-4-4-12.
            if (i == 8 || i == 12 || i == 16 || i == 20)
                g += QLatin1Char('-');
            g += QLatin1Char(hex[Pick(16)]);
        }
        return g;
    }

    // yyyyMMddHHmmss, some hours after the order's creation.
    QString Date(qint64 base, int hoursAfter)
    {
        // The random part stays below one hour, so a date with a larger hour offset is always
        // later. UTC keeps the text independent of the machine's time zone: base 1700000000 with
        // offset 0 and a draw of 0 gives 20231114221320.
        const QDateTime t = QDateTime::fromSecsSinceEpoch(base + hoursAfter * 3600 + Pick(3600), Qt::UTC);
        return t.toString(QStringLiteral("yyyyMMddHHmmss"));
    }

    // The stages in the order an order passes them; an order has reached the first `level`.
    static int StageRank(const QString& stage)
    {
        // The position is used twice: compared with the order's level, and as the hour offset of
        // the stage's date. Moving an entry therefore changes both. Names not listed give -1.
        static const QStringList ranks = {
            QStringLiteral("Created"),
            QStringLiteral("ProductionRelease"),
            QStringLiteral("Sighted"),
            QStringLiteral("DownloadStart"),
            QStringLiteral("DownloadEnd"),
            QStringLiteral("ClippingStart"),
            QStringLiteral("MaskingStart"),
            QStringLiteral("AlphaMaskStart"),
            QStringLiteral("ColorCorrectionStart"),
            QStringLiteral("ComposingStart"),
            QStringLiteral("VectorizationStart"),
            QStringLiteral("ClippingEnd"),
            QStringLiteral("MaskingEnd"),
            QStringLiteral("AlphaMaskEnd"),
            QStringLiteral("ColorCorrectionEnd"),
            QStringLiteral("ComposingEnd"),
            QStringLiteral("VectorizationEnd"),
            QStringLiteral("Checked"),
            QStringLiteral("Deliver"),
            QStringLiteral("Approved"),
            QStringLiteral("SellerChecked"),
            QStringLiteral("ProductionFinish"),
            QStringLiteral("Balanced"),
        };
        return ranks.indexOf(stage);
    }

    void AppendOrder(QString& out, int index)
    {
        static const QString emptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
        static const QStringList ops = {QStringLiteral("Clipping"),  QStringLiteral("Masking"),
                                        QStringLiteral("AlphaMask"), QStringLiteral("ColorCorrection"),
                                        QStringLiteral("Composing"), QStringLiteral("Vectorization")};
        static const QStringList names = {
            QStringLiteral("Spring catalogue"),  QStringLiteral("Shoes SS24"),
            QStringLiteral("Webshop batch"),     QStringLiteral("Jewellery close-ups"),
            QStringLiteral("Furniture outdoor"), QStringLiteral("Sale flyer")};

        // Ranks run from 0 to 22, so levels 22 and 23 both reach the whole list.
        const int level = Pick(24); // 0: created only ... 23: balanced
        // Chance is drawn only when the level test holds, so the number of draws differs from
        // order to order.
        const bool storno = level < 2 && Chance(15);
        const bool partial = level > 17 && Chance(10);
        const qint64 created = 1700000000 + qint64(index) * 600;
        bool ordered[6];
        // The index matches ops: Clipping and Masking are ordered in 70 percent of cases, the
        // other four in 25.
        for (int i = 0; i < 6; ++i)
            ordered[i] = Chance(i < 2 ? 70 : 25);
        const QString user = m_users[Pick(m_users.size())];

        // Storno and PartialDeliver come first because they have no rank and would otherwise count
        // as not reached. Stages of an operation that was not ordered are skipped even when the
        // level is past them: at level 12 without Masking, MaskingStart (rank 6) is still not
        // reached.
        auto reached = [&](const QString& stage) {
            if (stage == QLatin1String("Storno"))
                return storno;
            if (stage == QLatin1String("PartialDeliver"))
                return partial;
            for (int i = 0; i < 6; ++i) {
                if (stage.startsWith(ops[i]) && !ordered[i])
                    return false;
            }
            const int rank = StageRank(stage);
            return rank >= 0 && rank <= level;
        };

        out += QStringLiteral("<Order>");
        // The order of the branches matters: StrRequestedDeliver, StrStorno and StrPartialDeliver
        // must be tested before the general Str branch, which would write them as t or f.
        for (const OrderFieldInfo& f : OrderFieldTable) {
            const QString name = QString::fromLatin1(f.name);
            QString v;
            if (name == QLatin1String("OrderID")) {
                v = Guid();
            } else if (name == QLatin1String("CustomerID")) {
                v = m_customers[Pick(m_customers.size())];
            } else if (name == QLatin1String("ProductionCompanyID")) {
                v = level > 2 ? m_companies[Pick(m_companies.size())] : emptyGuid;
            } else if (name == QLatin1String("SellerID")) {
                v = m_sellers[Pick(m_sellers.size())];
            } else if (name.endsWith(QLatin1String("ByID"))) {
                // Cuts the four characters of ByID, so CheckedByID asks for the stage Checked.
                const QString stage = name.left(name.size() - 4);
                v = reached(stage)
                        ? (stage == QLatin1String("Created") ? user : m_users[Pick(m_users.size())])
                        : emptyGuid;
            } else if (name == QLatin1String("Name")) {
                v = QStringLiteral("%1 %2").arg(names[Pick(names.size())]).arg(index % 97);
            } else if (name == QLatin1String("Info")) {
                v = Chance(50) ? QStringLiteral("Please keep the shadows, white background, 2000 px")
                               : QString();
            } else if (name == QLatin1String("Specials") || name == QLatin1String("SellerInfo")) {
                v = Chance(20) ? QStringLiteral("see attached briefing") : QString();
            } else if (name.endsWith(QLatin1String("Price"))) {
                v = QString::number(0.25 + Pick(400) / 100.0, 'f', 2);
            } else if (name == QLatin1String("EAFactor")) {
                v = Chance(70) ? QStringLiteral("1") : QStringLiteral("1.25");
            } else if (name == QLatin1String("StrRequestedDeliver")) {
                // Stage dates end within 23 hours of creation, so the requested date is later than
                // all of them.
                v = Date(created, 48);
            } else if (name.startsWith(QLatin1String("Str")) && StageRank(name.mid(3)) >= 0) {
                v = reached(name.mid(3)) ? Date(created, StageRank(name.mid(3))) : QString();
            } else if (name == QLatin1String("StrStorno") || name == QLatin1String("StrPartialDeliver")) {
                v = reached(name.mid(3)) ? Date(created, 5) : QString();
            } else if (name.startsWith(QLatin1String("Str"))) {
                const int op = ops.indexOf(name.mid(3));
                v = (op >= 0 ? ordered[op] : Chance(30)) ? QStringLiteral("t") : QStringLiteral("f");
            } else if (name == QLatin1String("Number")) {
                v = QString::number(100000 + index);
            } else if (name == QLatin1String("OrderStatusID")) {
                // Levels 0 to 23 map to 1 to 6; level 7 gives 1 + 7 / 4 = 2.
                v = QString::number(1 + level / 4);
            } else if (name == QLatin1String("Quantity") || name.endsWith(QLatin1String("Quantity"))) {
                v = QString::number(1 + Pick(400));
            } else if (QLatin1String(f.typeName) == QLatin1String("integer")) {
                v = QString::number(Pick(100));
            } else {
                v = QString();
            }
            // Escaping keeps the reply well-formed if a text contains markup characters; a field
            // without a value still gets its element.
            out += QLatin1Char('<') + name + QLatin1Char('>') + v.toHtmlEscaped() + QStringLiteral("</") +
                   name + QLatin1Char('>');
        }
        // Level 5 is ClippingStart, the first stage after the download.
        if (level > 4) {
            out += QStringLiteral("<OperationResponses>");
            const int records = 1 + Pick(3);
            for (int r = 0; r < records; ++r) {
                // Record r starts in hour 6 + r and ends in the next, so its end is always after
                // its start.
                out += QStringLiteral("<orderOperationResponse><StrOperationStart>") + Date(created, 6 + r) +
                       QStringLiteral("</StrOperationStart><StrOperationEnd>") + Date(created, 7 + r) +
                       QStringLiteral("</StrOperationEnd><OperationQuantity>") +
                       QString::number(1 + Pick(50)) + QStringLiteral("</OperationQuantity>");
                // These flags are drawn independently of the operations the order has.
                for (const QString& op : ops)
                    out += QStringLiteral("<Str%1>%2</Str%1>")
                               .arg(op, Chance(50) ? QStringLiteral("t") : QStringLiteral("f"));
                out += QStringLiteral("</orderOperationResponse>");
            }
            out += QStringLiteral("</OperationResponses>");
        }
        out += QStringLiteral("</Order>");
    }

    std::mt19937 m_rng;
    QStringList m_users, m_customers, m_companies, m_sellers;
};

// What the client does with an order list reply once it has arrived: parse the bytes with
// namespaces (and the nesting guard), turn each Order element of the result into an entity.
inline std::vector<OrderPtr> ReadOrders(const QByteArray& reply)
{
    std::vector<OrderPtr> orders;
    QDomDocument doc;
    // A failed parse gives an empty list, just as a reply without orders does, so callers that
    // care must check the count.
    if (!ModelXml::ParseNamespacedDocument(reply, doc))
        return orders;
    for (const OrderPtr& order : wsCall::OfType<Order>(wsCall::ReadList("Order", doc.documentElement())))
        orders.push_back(order);
    return orders;
}

// The conversion to UTF-8 happens inside the call; pass bytes to time the reading alone.
inline std::vector<OrderPtr> ReadOrders(const QString& text)
{
    return ReadOrders(text.toUtf8());
}

} // namespace bench
