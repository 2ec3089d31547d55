/*
 * Checks that reading an order straight from an XML token stream gives the same result as reading
 * it from a parsed document. ReadBothWays() feeds the same bytes to XMLtoObject() and to
 * StreamToObject(), and Describe() turns each result into one text, so a difference in a property,
 * in the persistent state or in a record shows up as a text difference. It also notes where the
 * stream reader stopped, because a caller that goes on reading depends on that position. The tests
 * cover odd element shapes, classes the stream reader declines, and values made of unusual spaces.
 */
#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "model/OrderOperationResponse.h"
#include "model/XmlParse.h"
#include "orders/Order.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// An entity as the text of its properties, and for an order whether it counts as read from the
// service and the records it holds.
QString Describe(const AbstractObjectPtr& entity, bool newIdentifier)
{
    // A missing entity gets a text of its own, so both reads can be compared as plain strings even
    // when neither made an object.
    if (!entity)
        return QStringLiteral("<null>");
    // Null for an entity that is not an order; it is then described by its properties alone.
    const auto order = std::dynamic_pointer_cast<Order>(entity);
    // An order the element names no identifier for makes one of its own.
    if (order && newIdentifier)
        order->OrderID()->ValueWithoutEvent(QStringLiteral("new"));
    // An indent of -1 keeps QDom from adding line breaks and spaces, so white space in the text
    // comes from the values themselves.
    QString out = entity->ObjectToXML(QStringLiteral("e")).toString(-1);
    if (order) {
        out += order->IsPersistend() ? QStringLiteral(" persistent") : QStringLiteral(" new");
        for (const OrderOperationResponsePtr& record : order->OperationResponseList())
            out += QStringLiteral(" | ") + record->ObjectToXML(QStringLiteral("r")).toString(-1);
    }
    return out;
}

// An empty stream means that StreamToObject() declined the class. That differs from the text
// "<null>", which means that the element was read but gave no object.
struct BothReads {
    QString document;              // XMLtoObject on the parsed element
    std::optional<QString> stream; // StreamToObject on the same text
    bool readerAtItsEnd = false;
};

// The first element inside a wrapper that declares the prefixes a reply may use, read both ways.
BothReads ReadBothWays(const QString& className, const QByteArray& element)
{
    const QByteArray text =
        "<w xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:a=\"urn:a\">" + element + "</w>";
    const AbstractObject* factory = Globals::StaticAbstractObject();
    BothReads read;
    QDomDocument doc;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(ModelXml::ParseNamespacedDocument(text, doc)) << element.constData();
    // Without an identifier in the element the two reads would each make their own and never
    // compare equal, so Describe() replaces it. The search is for the exact tag "<OrderID>"; a
    // shape that writes it with a prefix or in another case would have its identifier replaced
    // too.
    const bool newIdentifier = !element.contains("<OrderID>");
    read.document =
        Describe(factory->XMLtoObject(className, doc.documentElement().firstChildElement()), newIdentifier);

    QXmlStreamReader reader(text);
    // The first call enters the wrapper and the second stops on the start tag of the element under
    // test, which is where StreamToObject() takes over.
    reader.readNextStartElement();
    reader.readNextStartElement();
    const std::optional<AbstractObjectPtr> streamed = factory->StreamToObject(className, reader);
    // Two levels: the optional tells whether the class could be read from tokens, and the pointer
    // inside it may still be null.
    if (streamed)
        read.stream = Describe(*streamed, newIdentifier);
    // After a read the reader should stand on an end tag inside the wrapper. Standing on the end
    // of "w" means that it ran past its own element and would swallow what follows.
    read.readerAtItsEnd =
        reader.tokenType() == QXmlStreamReader::EndElement && reader.name() != QLatin1String("w");
    return read;
}

TEST(OrderStreamRead, EveryShapeOfAnOrderReadsAsTheDocumentReadsIt)
{
    // The shapes vary what a token reader can easily get wrong: text split by CDATA, comments or
    // processing instructions, entities, nested elements in a value, blank content, prefixes,
    // unknown names, names in another case, and record lists that are empty, repeated or mixed
    // with text. A new shape needs no expected value, since the document read supplies it.
    const char* const shapes[] = {
        "<Order><OrderID>88e3bfff-16f7-9c55-d781-2fd889d21a87</OrderID><Number>4711</Number>"
        "<Name>Shoes &amp; bags &#65;</Name><StrExpress>t</StrExpress><Quantity>142</Quantity></Order>",
        "<Order>\n  <Number>4711</Number>\n  <Name>Indented</Name>\n</Order>",
        "<Order><Number xsi:type=\"xsd:int\">5</Number><Name xsi:nil=\"true\"/><Info/></Order>",
        "<Order><Name>p<![CDATA[<x>]]>q</Name><Info><![CDATA[  ]]></Info></Order>",
        "<Order><Name>   </Name><Info>\n</Info></Order>",
        "<Order><Name><!--note-->text</Name><Info><?pi data?></Info></Order>",
        "<Order><Name><b>inside</b>after</Name><Info>before<b>inside</b></Info></Order>",
        "<Order>stray text<Number>1</Number></Order>",
        "<Order><!--only a comment--></Order>",
        "<Order>   </Order>",
        "<Order>&#160;</Order>",
        "<Order><Info>&#13;</Info><Name>&#32;</Name></Order>",
        "<Order/>",
        "<Order><a:Number>7</a:Number><NoSuchProperty>x</NoSuchProperty><number>8</number></Order>",
        "<Order><Number>1</Number><OperationResponses>\n  <orderOperationResponse>"
        "<StrOperationStart>20240123145304</StrOperationStart><OperationQuantity>8</OperationQuantity>"
        "<StrClipping>t</StrClipping></orderOperationResponse>\n  <orderOperationResponse>"
        "<OperationQuantity>31</OperationQuantity></orderOperationResponse></OperationResponses></Order>",
        "<Order><operationresponses><OrderOperationResponse><OperationQuantity>2</OperationQuantity>"
        "</OrderOperationResponse>text<!--c--><a:orderOperationResponse/><nothing><b/></nothing>"
        "</operationresponses></Order>",
        "<Order><OperationResponses>only text</OperationResponses><OperationResponses/></Order>",
        "<Order><a:OperationResponses><orderOperationResponse><OperationQuantity>3</OperationQuantity>"
        "</orderOperationResponse></a:OperationResponses></Order>",
    };
    for (const char* shape : shapes) {
        const BothReads read = ReadBothWays(QStringLiteral("Order"), shape);
        // Fatal, because the next line looks inside the optional.
        ASSERT_TRUE(read.stream.has_value()) << shape;
        EXPECT_EQ(read.stream->toStdString(), read.document.toStdString()) << shape;
        EXPECT_TRUE(read.readerAtItsEnd) << shape;
    }
}

TEST(OrderStreamRead, OtherClassesAreLeftToTheDocumentOrSkipped)
{
    // A class whose reader looks at more than names and texts cannot be read from tokens.
    EXPECT_FALSE(ReadBothWays(QStringLiteral("customer"), "<customer><CustomerID>x</CustomerID></customer>")
                     .stream.has_value());
    // Neither can an order holding records of such a class.
    EXPECT_FALSE(ReadBothWays(QStringLiteral("Order"),
                              "<Order><OperationResponses><customer/></OperationResponses></Order>")
                     .stream.has_value());
    // A name that is no class gives nothing, and the reader is past the element.
    const BothReads unknown = ReadBothWays(QStringLiteral("nothing"), "<nothing><b>x</b></nothing>");
    ASSERT_TRUE(unknown.stream.has_value());
    // The optional is filled but holds a null entity: the element was dealt with. For the customer
    // above it is empty, which leaves the reading to the document.
    EXPECT_EQ(*unknown.stream, QStringLiteral("<null>"));
    EXPECT_EQ(unknown.document, QStringLiteral("<null>"));
    EXPECT_TRUE(unknown.readerAtItsEnd);
}

// Text that is not XML white space is data, though trimming would empty it: both readers keep
// it as a value, and standing loose inside an order it counts as any other text does.
TEST(OrderStreamRead, TextThatTrimmingEmptiesIsData)
{
    // What is sent is raw XML, and the value is the text expected from it. References are numeric:
    // 12288 is U+3000, 8232 is U+2028 and 133 is U+0085, while the bytes C2 A0 are U+00A0 in
    // UTF-8. The carriage return has to be a reference, since XML turns a literal one into a line
    // feed.
    const struct {
        const char* name;
        QByteArray sent;
        QString value;
    } cases[] = {
        {"space", "&#32;", QStringLiteral(" ")},
        {"tab", "&#9;", QStringLiteral("\t")},
        {"carriage return", "&#13;", QStringLiteral("\r")},
        {"no-break space", "&#160;", QStringLiteral("\u00a0")},
        {"no-break space as UTF-8", "\xc2\xa0", QStringLiteral("\u00a0")},
        {"ideographic space", "&#12288;", QStringLiteral("\u3000")},
        {"line separator", "&#8232;", QStringLiteral("\u2028")},
        {"next line", "&#133;", QStringLiteral("\u0085")},
        {"spaces around a no-break space", " &#160; ", QStringLiteral(" \u00a0 ")},
    };
    // The yardstick for loose text: an order with a plain "x" in front of its number. Each row
    // puts its own text in that place and must give the same description.
    const BothReads looseText = ReadBothWays(QStringLiteral("Order"), "<Order>x<Number>1</Number></Order>");
    for (const auto& c : cases) {
        const QByteArray values = "<Order><Name>" + c.sent + "</Name><Info>" + c.sent + "</Info></Order>";
        const BothReads read = ReadBothWays(QStringLiteral("Order"), values);
        ASSERT_TRUE(read.stream.has_value()) << c.name;
        EXPECT_EQ(read.stream->toStdString(), read.document.toStdString()) << c.name;

        QDomDocument doc;
        ASSERT_TRUE(ModelXml::ParseNamespacedDocument("<w>" + values + "</w>", doc)) << c.name;
        // The comparison above proves only that the two readers agree. This order is read again so
        // that its fields can be checked against the expected value itself.
        const auto order = std::dynamic_pointer_cast<Order>(Globals::StaticAbstractObject()->XMLtoObject(
            QStringLiteral("Order"), doc.documentElement().firstChildElement()));
        ASSERT_NE(order, nullptr) << c.name;
        EXPECT_EQ(order->Name()->Text(), c.value) << c.name;
        EXPECT_EQ(order->Info()->Text(), c.value) << c.name;

        const BothReads loose =
            ReadBothWays(QStringLiteral("Order"), "<Order>" + c.sent + "<Number>1</Number></Order>");
        ASSERT_TRUE(loose.stream.has_value()) << c.name;
        EXPECT_EQ(loose.stream->toStdString(), loose.document.toStdString()) << c.name;
        // Two separately read orders can be equal here because neither element names an
        // identifier, so Describe() gives both the same one.
        EXPECT_EQ(loose.document.toStdString(), looseText.document.toStdString()) << c.name;
    }
}

} // namespace
