/*
 * Checks how entities are created by name, filled from XML and written back as XML. Most tests ask
 * the shared factory object for an entity through NewObject or XMLtoObject, cast the result to the
 * concrete type and compare property values as text. Two helpers turn a document and an entity
 * into lists of names, so that written order and registered order can be compared directly. The
 * entity registry is shared by all tests in the process, so a name registered in one test stays
 * known to the later ones.
 */
#include "model/AbstractObject.h"
#include "model/Company.h"
#include "model/Customer.h"
#include "model/Location.h"
#include "model/ModelGlobals.h"
#include "model/OrderOperationResponse.h"
#include "model/OrderStatus.h"
#include "model/Property_.h"
#include "model/User.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Returns the shared object, which the tests neither own nor delete. It is asked for again on each
// use, which costs nothing in clarity because repeated calls give the same pointer.
AbstractObject* Factory()
{
    return Globals::StaticAbstractObject();
}

// Walks the direct children of the root in document order and keeps duplicates. Text and comment
// nodes would be listed too, as "#text" and "#comment", so it suits documents that ObjectToXML
// built, not indented input. A document without a root gives an empty list.
QStringList ElementNames(const QDomDocument& doc)
{
    QStringList names;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling())
        names << n.nodeName();
    return names;
}

// Lists names in the order of the dictionary's array, which the tests treat as the registration
// order. The entity must have a dictionary; the shared factory object has none and can't be passed
// here.
QStringList PropertyNames(const AbstractObject& entity)
{
    QStringList names;
    for (const Property_* p : entity.PropertyDictionary()->ArrayList())
        names << p->Name();
    return names;
}

// A name has to match as a whole, in any case. "custom" is a mere prefix, "Customers" and
// "Companies" are list names, and the empty name matches nothing, so these four rows expect null.
// The property counts agree with the lists in EveryEntityRegistersItsPropertiesInTheServiceOrder
// and have to change together with them.
TEST(EntityFactory, NamesAnyCaseAndUnknownGiveNothing)
{
    struct Row {
        const char* name;
        int properties; // -1: no entity
    };
    const Row rows[] = {
        {"customer", 25},   {"CUSTOMER", 25}, {"CuStOmEr", 25},
        {"location", 4},    {"User", 14},     {"orderStatus", 5},
        {"ORDERSTATUS", 5}, {"company", 4},   {"orderOperationResponse", 9},
        {"Customers", -1},  {"", -1},         {"Companies", -1},
        {"custom", -1},
    };
    for (const Row& row : rows) {
        const AbstractObjectPtr entity = Factory()->NewObject(QString::fromLatin1(row.name));
        // Rows without an entity stop here, because the checks below dereference the pointer.
        if (row.properties < 0) {
            EXPECT_EQ(entity, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(entity, nullptr) << row.name;
        EXPECT_EQ(entity->PropertyDictionary()->Count(), row.properties) << row.name;
    }
    EXPECT_NE(std::dynamic_pointer_cast<OrderStatus>(Factory()->NewObject(QStringLiteral("OrderStatus"))),
              nullptr);
}

// The first registration of a name wins, and names that differ only in case count as the same
// name.
TEST(EntityFactory, RegisteredNamesStayFirstCome)
{
    EXPECT_FALSE(AbstractObject::RegisterEntity(
        QStringLiteral("CUSTOMER"), [] { return AbstractObjectPtr(std::make_shared<Location>()); }));
    // This name has to be new to the process: a name already taken is expected to return false,
    // and nothing here removes it afterwards.
    EXPECT_TRUE(AbstractObject::RegisterEntity(
        QStringLiteral("testOnlyEntity"), [] { return AbstractObjectPtr(std::make_shared<Location>()); }));
    EXPECT_NE(std::dynamic_pointer_cast<Location>(Factory()->NewObject(QStringLiteral("TESTONLYENTITY"))),
              nullptr);
    // The refused creator above would have built a Location, so getting a Customer proves that the
    // earlier registration was left in place.
    EXPECT_NE(std::dynamic_pointer_cast<Customer>(Factory()->NewObject(QStringLiteral("customer"))), nullptr);
}

TEST(EntityFactory, SharedFactoryObjectIsOneAndEncodes)
{
    EXPECT_EQ(Globals::StaticAbstractObject(), Globals::StaticAbstractObject());
    EXPECT_TRUE(Globals::StaticAbstractObject()->UseURLEncoding());
    // The shared object has no properties of its own, so code that walks a dictionary must not be
    // given this object.
    EXPECT_EQ(Globals::StaticAbstractObject()->PropertyDictionary(), nullptr);
}

TEST(XmlReading, LocationExample)
{
    const auto location = std::dynamic_pointer_cast<Location>(Factory()->XMLtoObject(QStringLiteral(
        "<Location><LocationID>00000000-0000-0000-0000-000000000000</LocationID><Name>Nord</Name>"
        "<Info/><UTCDIFF>60</UTCDIFF><Remark>x</Remark></Location>")));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->LocationID()->Value(),
              QVariant(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_EQ(location->Name()->Value(), QVariant(QStringLiteral("Nord")));
    // QString compares a null and an empty string as equal, so this accepts either form for the
    // empty Info element.
    EXPECT_EQ(location->Info()->Text(), QString());
    // The value stays the text "60" although UTCDIFF is an integer property; a QVariant holding
    // the number 60 is not what is expected.
    EXPECT_EQ(location->UTCDIFF()->Value(), QVariant(QStringLiteral("60")));
    EXPECT_EQ(location->FindProperty(QStringLiteral("Remark")), nullptr);

    // Clearing an integer property does not make its element disappear or go empty: the document
    // written next carries "0" for it.
    location->UTCDIFF()->SetValue(QString());
    // The root takes the name passed in, here in lower case, and not the spelling of the element
    // that was read.
    const QDomDocument doc = location->ObjectToXML(QStringLiteral("location"));
    EXPECT_EQ(doc.documentElement().nodeName(), QStringLiteral("location"));
    // The empty Info is still written, while the unknown Remark was dropped on reading and does
    // not come back.
    EXPECT_EQ(ElementNames(doc), (QStringList{"LocationID", "Name", "Info", "UTCDIFF"}));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.firstChildElement("Name").text(), QStringLiteral("Nord"));
    EXPECT_EQ(root.firstChildElement("UTCDIFF").text(), QStringLiteral("0"));
    EXPECT_EQ(root.firstChildElement("Info").text(), QString());
    EXPECT_TRUE(root.attributes().isEmpty());
}

// A property takes the value of its element's first child node and nothing after it. In NAME that
// child is the element b, so "tail" is not used; in Info it is the text "first", which the comment
// cuts off from "second". The stray text between the elements is ignored.
TEST(XmlReading, ElementNamesMatchAnyCaseAndFirstChildCounts)
{
    const auto location = std::dynamic_pointer_cast<Location>(Factory()->XMLtoObject(QStringLiteral(
        "<location>\n  <locationid>abc</locationid>\n  <NAME><b>bold</b>tail</NAME>\n"
        "  <!-- note -->\n  <Info>first<!-- c -->second</Info>\n  text between\n</location>")));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->LocationID()->Text(), QStringLiteral("abc"));
    EXPECT_EQ(location->Name()->Text(), QString()); // a nested element's node value is empty
    EXPECT_EQ(location->Info()->Text(), QStringLiteral("first"));
}

// Malformed text, an empty string, a lone declaration and unknown root names must all come back as
// null. The last text nests entities: 10 characters grow to 100, 1000 and 10000, and twelve uses
// make a name of 120000 characters. Null passes for that one as well, so a parser that refuses the
// expansion is accepted.
TEST(XmlReading, HostileInputGivesNoEntityWithoutCrashing)
{
    const char* texts[] = {
        "",
        "not xml at all",
        "<Location><Name>Nord</Location>",
        "<Customers><Customer/></Customers>",
        "<Unknown><Name>x</Name></Unknown>",
        "<Location",
        "<?xml version=\"1.0\"?>",
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<Location><Name>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</Name></Location>",
    };
    for (const char* text : texts) {
        const AbstractObjectPtr entity = Factory()->XMLtoObject(QString::fromUtf8(text));
        if (entity) {
            // Only the entity-expansion case is well-formed; it must still be a Location.
            EXPECT_NE(std::dynamic_pointer_cast<Location>(entity), nullptr) << text;
        }
    }
    // The loop lets a Location through for any text, so these two cases state outright that null
    // is required, for a mismatched tag and for a list element as root.
    EXPECT_EQ(Factory()->XMLtoObject(QStringLiteral("<Location><Name>Nord</Location>")), nullptr);
    EXPECT_EQ(Factory()->XMLtoObject(QStringLiteral("<Companies><Company/></Companies>")), nullptr);

    // Reads a list the way a caller would, by handing each child node of the root to XMLtoObject.
    // Loose text and the unknown Bogus element yield no entity and must not stop the walk.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<Customers>\n <Customer><UID>a</UID></Customer>\n text \n"
                                              "<Bogus/><Customer><UID>b</UID></Customer></Customers>")));
    QStringList read;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Casting a null pointer gives null again, so unknown nodes and entities of another type
        // are skipped by the same test.
        if (auto customer = std::dynamic_pointer_cast<Customer>(Factory()->XMLtoObject(n)))
            read << customer->UID()->Text();
    }
    EXPECT_EQ(read, (QStringList{"a", "b"}));
    EXPECT_EQ(Factory()->XMLtoObject(QDomNode()), nullptr);
}

// The text is well formed, so the null has to come from its depth. At 7 characters a level it is
// about 1.4 million characters long, and code that recursed once per level could exhaust the
// stack.
TEST(XmlReading, DeeplyNestedReplyDoesNotCrash)
{
    const int depth = 200000;
    QString text = QStringLiteral("<Location><Name>");
    text += QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    text += QStringLiteral("</Name></Location>");
    EXPECT_EQ(Factory()->XMLtoObject(text), nullptr);

    // Replies of ordinary depth still read.
    const QString nested = QStringLiteral("<Location><Name>") + QStringLiteral("<a>").repeated(50) +
                           QStringLiteral("</a>").repeated(50) +
                           QStringLiteral("</Name><Info>i</Info></Location>");
    // Fifty levels inside Name must not keep the following Info element from being read.
    const auto location = std::dynamic_pointer_cast<Location>(Factory()->XMLtoObject(nested));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->Info()->Text(), QStringLiteral("i"));
}

// The entity is chosen by the root element, not by the first node of the document, which here is
// the declaration.
TEST(XmlReading, DeclarationBeforeTheElementIsAccepted)
{
    const auto company = std::dynamic_pointer_cast<Company>(Factory()->XMLtoObject(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><COMPANY><Code>NRD</Code></COMPANY>")));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->Code()->Text(), QStringLiteral("NRD"));
}

// Each read builds a new entity. The shared pointers are compared by address, so a result handed
// out twice would fail even though the contents match.
TEST(XmlReading, SameElementTwiceGivesTwoEqualEntities)
{
    const QString text = QStringLiteral("<Company><CompanyID>c1</CompanyID><Code>NRD</Code></Company>");
    const auto a = std::dynamic_pointer_cast<Company>(Factory()->XMLtoObject(text));
    const auto b = std::dynamic_pointer_cast<Company>(Factory()->XMLtoObject(text));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Code()->Text(), b->Code()->Text());
}

// TextEN is set to "a" and then to "b", so the later element decides. The empty OrderStatusID
// reads as "0" because the property is an integer; an empty string property would stay empty.
TEST(XmlReading, LaterDuplicateElementWinsAndEmptyIntegerReadsZero)
{
    const auto status = std::dynamic_pointer_cast<OrderStatus>(Factory()->XMLtoObject(
        QStringLiteral("<OrderStatus><OrderStatusID/><TextEN>a</TextEN><TextEN>b</TextEN></OrderStatus>")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->OrderStatusID()->Value(), QVariant(QStringLiteral("0")));
    EXPECT_EQ(status->TextEN()->Text(), QStringLiteral("b"));
}

// A password element is ignored in either spelling, while the UID beside it is still read.
TEST(XmlReading, PasswordsFromTheServiceAreDropped)
{
    const auto customer = std::dynamic_pointer_cast<Customer>(Factory()->XMLtoObject(
        QStringLiteral("<Customer><UID>anna</UID><PWD>s3cret</PWD><pwd>again</pwd></Customer>")));
    ASSERT_NE(customer, nullptr);
    const auto user = std::dynamic_pointer_cast<User>(
        Factory()->XMLtoObject(QStringLiteral("<User><UID>anna</UID><PWD>s3cret</PWD></User>")));
    ASSERT_NE(user, nullptr);
    // The casts give both pointers one common type, which the braced list needs. The shared
    // pointers above keep the entities alive during the loop.
    for (const AbstractObject* entity : {static_cast<const AbstractObject*>(customer.get()),
                                         static_cast<const AbstractObject*>(user.get())}) {
        // The property itself must exist, since the result is dereferenced; it is the value that
        // has to be empty.
        EXPECT_EQ(entity->FindProperty(QStringLiteral("PWD"))->Text(), QString());
        const QString written = entity->ObjectToXML(QStringLiteral("x")).toString();
        // Searches the whole document text, so a password that ended up in some other element
        // would be caught too.
        EXPECT_FALSE(written.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(written.contains(QStringLiteral("again")));
    }
    EXPECT_EQ(customer->UID()->Text(), QStringLiteral("anna"));
}

// Builds an entity with one property for each way of writing: a boolean, a string that looks like
// a flag, a number and a property marked to be left out. The value decides nothing here; the type
// text and the flags given to Constructor do.
TEST(XmlWriting, BooleanTypeIsLoweredOthersKeepTheirText)
{
    class Flags : public AbstractObject {
      public:
        Flags()
        {
            InitPropertyDictionary();
            m_Hidden.Constructor(this, QStringLiteral("StrHidden"), QStringLiteral("boolean"), 0, false,
                                 false, false);
            m_Str.Constructor(this, QStringLiteral("StrFlag"), QStringLiteral("string"), 0, false, false,
                              false);
            m_Count.Constructor(this, QStringLiteral("Count"), QStringLiteral("integer"), 0, false, false,
                                false);
            // Differs from StrFlag in the true of the sixth argument, and for that reason must be
            // missing from the XML although it is given a value.
            m_Skip.Constructor(this, QStringLiteral("Skip"), QStringLiteral("string"), 0, false, true, false);
            // The dictionary receives the addresses of the members, so the properties have to live
            // as long as the entity does.
            AddProperty(&m_Hidden);
            AddProperty(&m_Str);
            AddProperty(&m_Count);
            AddProperty(&m_Skip);
        }
        Property_ m_Hidden, m_Str, m_Count, m_Skip;
    } flags;
    flags.m_Hidden.SetValue(true);
    flags.m_Str.SetValue(QStringLiteral("t"));
    flags.m_Count.SetValue(42);
    flags.m_Skip.SetValue(QStringLiteral("never"));
    const QDomElement root = flags.ObjectToXML(QStringLiteral("flags")).documentElement();
    EXPECT_EQ(root.firstChildElement("StrHidden").text(), QStringLiteral("true"));
    EXPECT_EQ(root.firstChildElement("StrFlag").text(), QStringLiteral("t"));
    EXPECT_EQ(root.firstChildElement("Count").text(), QStringLiteral("42"));
    // A null element means that Skip was not written at all, which is stricter than finding it
    // empty.
    EXPECT_TRUE(root.firstChildElement("Skip").isNull());
}

// The value would change under URL decoding: "+" would turn into a space and "%41" into "A". The
// "&" and "<" need XML escaping, and the umlaut checks text beyond ASCII.
TEST(XmlWriting, ValuesTravelUnencodedWhateverUseURLEncodingSays)
{
    const QString value = QStringLiteral("a+b c/%41&<ä>");
    // A single arg call does not scan the inserted text again, so the "%41" inside the value is
    // not taken for another place marker.
    QString xml = QStringLiteral("<Company><Name>%1</Name></Company>").arg(value.toHtmlEscaped());
    // Read through the shared factory, which has URL coding switched on.
    const auto company = std::dynamic_pointer_cast<Company>(Factory()->XMLtoObject(xml));
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->FindProperty(QStringLiteral("Name"))->Text(), value);
    for (bool encoding : {false, true}) {
        company->UseURLEncoding(encoding);
        const QDomElement root = company->ObjectToXML(QStringLiteral("company")).documentElement();
        EXPECT_EQ(root.firstChildElement(QStringLiteral("Name")).text(), value) << encoding;
    }
}

// Takes each entity through three steps: write it new, read it from elements in reverse order and
// lower case, then write and read it once more. The order of the input must not influence the
// order of the output.
TEST(XmlWriting, RegistrationOrderSurvivesARoundTripForEveryEntity)
{
    const char* names[] = {"Customer", "Location",    "User",
                           "Company",  "OrderStatus", "orderOperationResponse"};
    for (const char* name : names) {
        const AbstractObjectPtr fresh = Factory()->NewObject(QString::fromLatin1(name));
        ASSERT_NE(fresh, nullptr) << name;
        const QStringList order = PropertyNames(*fresh);

        // A new entity writes one element per property: "0" for numbers, empty otherwise.
        const QDomDocument empty = fresh->ObjectToXML(QString::fromLatin1(name));
        EXPECT_EQ(ElementNames(empty), order) << name;
        for (const Property_* p : fresh->PropertyDictionary()->ArrayList()) {
            const QString text = empty.documentElement().firstChildElement(p->Name()).text();
            EXPECT_EQ(text, p->IsNumericType() ? QStringLiteral("0") : QString())
                << name << p->Name().toStdString();
        }

        // Give every property a value, write the elements in reverse order, read them back.
        QString reversed = QStringLiteral("<%1>").arg(QString::fromLatin1(name));
        // The index is signed, so the loop can end by going below zero. For Location the text
        // begins with utcdiff holding "v3" and ends with locationid holding "v0".
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            // The password gets no value, because reading drops it anyway.
            const QString value =
                order[i] == QLatin1StringView("PWD") ? QString() : QStringLiteral("v%1").arg(i);
            reversed += QStringLiteral("<%1>%2</%1>").arg(order[i].toLower(), value);
        }
        reversed += QStringLiteral("</%1>").arg(QString::fromLatin1(name));
        const AbstractObjectPtr read = Factory()->XMLtoObject(reversed);
        ASSERT_NE(read, nullptr) << name;
        const QDomDocument written = read->ObjectToXML(QString::fromLatin1(name));
        EXPECT_EQ(ElementNames(written), order) << name;
        const AbstractObjectPtr again = Factory()->XMLtoObject(written.toString());
        ASSERT_NE(again, nullptr) << name;
        // Compares the two reads with each other and not with the "v" texts, so it covers writing
        // and rereading without fixing how a non-numeric text in an integer property is treated.
        for (const Property_* p : read->PropertyDictionary()->ArrayList())
            EXPECT_EQ(again->FindProperty(p->Name())->Text(), p->Text()) << name << p->Name().toStdString();
    }
}

// The element names and types the service exchanges, in the order it receives them.
TEST(EntityProperties, EveryEntityRegistersItsPropertiesInTheServiceOrder)
{
    // Type names are compared with exact case, unlike entity and element names.
    const QString g = QStringLiteral("Guid"), s = QStringLiteral("String"), i = QStringLiteral("Integer");
    struct Entity {
        const char* element;
        QList<QPair<QString, QString>> properties;
    };
    // The lists are complete and ordered: a property added, removed, renamed or moved in an entity
    // has to be changed here as well. Names count exactly as spelled.
    const Entity entities[] = {
        {"customer",
         {{"NewMailToSeller", s},
          {"CustomerID", g},
          {"UserID", g},
          {"LanguageID", g},
          {"LocationID", g},
          {"SallerID", g},
          {"BaseOrderID", g},
          {"CompanyName", s},
          {"CompanyDisplayName", s},
          {"CompanyCode", s},
          {"FirstName", s},
          {"LastName", s},
          {"Info", s},
          {"UID", s},
          {"PWD", s},
          {"Street", s},
          {"City", s},
          {"Phone", s},
          {"State", s},
          {"Zip", s},
          {"Mail", s},
          {"StrEnable", s},
          {"FTPLocalPath", s},
          {"TradeNameID", i},
          {"FibuKdNr", i}}},
        {"location", {{"LocationID", g}, {"Name", s}, {"Info", s}, {"UTCDIFF", i}}},
        {"user",
         {{"UserID", g},
          {"LanguageID", g},
          {"LocationID", g},
          {"FirstName", s},
          {"LastName", s},
          {"Info", s},
          {"UID", s},
          {"PWD", s},
          {"Street", s},
          {"City", s},
          {"Phone", s},
          {"State", s},
          {"Zip", s},
          {"Mail", s}}},
        {"company", {{"CompanyID", g}, {"Code", s}, {"Name", s}, {"Info", s}}},
        {"orderStatus",
         {{"OrderStatusID", i},
          {"TextDE", s},
          {"TextEN", s},
          {"StrVisibleForCustomer", s},
          {"StrVisibleForStaffer", s}}},
        {"orderOperationResponse",
         {{"StrOperationStart", s},
          {"StrOperationEnd", s},
          {"OperationQuantity", i},
          {"StrClipping", s},
          {"StrMasking", s},
          {"StrColorCorrection", s},
          {"StrComposing", s},
          {"StrAlphaMask", s},
          {"StrVectorization", s}}},
    };
    for (const Entity& entity : entities) {
        const AbstractObjectPtr fresh = Factory()->NewObject(QString::fromLatin1(entity.element));
        ASSERT_NE(fresh, nullptr) << entity.element;
        const auto list = fresh->PropertyDictionary()->ArrayList();
        // Has to stop the test on a mismatch, because the loop indexes the entity's list by the
        // expected size.
        ASSERT_EQ(qsizetype(list.size()), entity.properties.size()) << entity.element;
        for (qsizetype n = 0; n < entity.properties.size(); ++n) {
            const Property_* p = list[size_t(n)];
            EXPECT_EQ(p->Name(), entity.properties[n].first) << entity.element;
            EXPECT_EQ(p->Type(), entity.properties[n].second)
                << entity.element << " " << p->Name().toStdString();
            EXPECT_EQ(p->ModifierAttribute(), 0);
            EXPECT_FALSE(p->BrowsableAttribute() || p->XMLIgnoreAttribute() || p->WriteableAttribute());
            EXPECT_EQ(p->Str(), QString()) << entity.element << " " << p->Name().toStdString();
            // The property refers back to its entity by plain address, so it must not be used
            // after the entity is gone.
            EXPECT_EQ(p->Parent(), fresh.get());
        }
    }
}

// Three elements lead to one notification: the first Name changes the value, the second repeats
// "Nord", and the empty Info equals what a new Location already holds.
TEST(XmlReading, ReadingNotifiesOncePerChangedValue)
{
    class Counting : public Location {
      public:
        int refreshes = 0;

      protected:
        void RefreshPropertyEvent() override { ++refreshes; }
    };
    Counting location;
    QDomDocument doc;
    ASSERT_TRUE(
        doc.setContent(QStringLiteral("<Location><Name>Nord</Name><Name>Nord</Name><Info/></Location>")));
    // Feeds the nodes straight into this object, since XMLtoObject would create its own Location
    // and the counting override would not be called.
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling())
        location.AddProperty(n);
    EXPECT_EQ(location.refreshes, 1);
}

} // namespace
