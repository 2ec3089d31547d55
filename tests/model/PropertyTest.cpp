/*
 * Checks the property cell that entities are built from, and the parts around it: the dictionary
 * that finds properties by name, the observer list and the URL coding switch. A property stores a
 * variant, takes its type from a table of accepted names and tells its owning entity when the
 * setter really changes something. CountingEntity makes those notifications visible by counting
 * them, while properties created with a null owner test the value rules alone.
 */
#include "model/AbstractObject.h"
#include "model/Customer.h"
#include "model/PropertyDictionary.h"
#include "model/Property_.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An entity that counts its refresh events.
class CountingEntity : public AbstractObject {
  public:
    // Each property receives this entity as its owner, which is how a change finds its way to
    // RefreshPropertyEvent. The dictionary is given the addresses of the members, not copies, so
    // both views show the same value.
    CountingEntity()
    {
        InitPropertyDictionary();
        m_Text.Constructor(this, QStringLiteral("Text"), QStringLiteral("string"), 0, false, false, false);
        m_Number.Constructor(this, QStringLiteral("Number"), QStringLiteral("integer"), 0, false, false,
                             false);
        m_Ratio.Constructor(this, QStringLiteral("Ratio"), QStringLiteral("double"), 0, false, false, false);
        m_Flag.Constructor(this, QStringLiteral("Flag"), QStringLiteral("boolean"), 0, false, false, false);
        AddProperty(&m_Text);
        AddProperty(&m_Number);
        AddProperty(&m_Ratio);
        AddProperty(&m_Flag);
    }
    int refreshes = 0;
    Property_ m_Text, m_Number, m_Ratio, m_Flag;

  protected:
    void RefreshPropertyEvent() override { ++refreshes; }
};

// Names are accepted in any letter case, and several names can lead to one type while keeping
// different XML types: "integer" gives System.Int32, but "DT_Long" gives System.Int64, both with
// type Integer. Plain "DateTime" is not an accepted name and leaves all three texts empty,
// although "System.DateTime" is known.
TEST(PropertyTypeTable, AcceptedNamesGiveTheirRow)
{
    struct Row {
        const char* given;
        const char* type;
        const char* typeXML;
        const char* typeXSD;
    };
    const Row rows[] = {
        {"Table", "Table", "System.String", "xsd:string"},
        {"dt_table", "Table", "System.String", "xsd:string"},
        {"Enumeration", "Enumeration", "enumeration", ""},
        {"DT_Enum", "Enumeration", "enumeration", ""},
        {"StrDate", "StrDate", "System.DateTime", "xsd:string"},
        {"System.DateTime", "StrDate", "System.DateTime", "xsd:string"},
        {"strbool", "StrBool", "System.string", "xsd:string"},
        {"string", "String", "System.String", "xsd:string"},
        {"System.String", "String", "System.String", "xsd:string"},
        {"ArrayList", "ArrayList", "System.String", "xsd:string"},
        {"integer", "Integer", "System.Int32", "xsd:int"},
        {"System.Int32", "Integer", "System.Int32", "xsd:int"},
        {"System.Int64", "Integer", "System.Int64", "xsd:int"},
        {"DT_Long", "Integer", "System.Int64", "xsd:int"},
        {"guid", "Guid", "System.Guid", "xsd:Guid"},
        {"DT_Id", "Guid", "System.Guid", "xsd:Guid"},
        {"double", "Double", "System.Double", "xsd:float"},
        {"Boolean", "Boolean", "System.Bool", "xsd:bool"},
        {"System.Bool", "Boolean", "System.Bool", "xsd:bool"},
        {"Window", "Window", "window", "xsd:object"},
        {"color", "Color", "color", "xsd:color"},
        {"DateTime", "", "", ""},
        {"", "", "", ""},
    };
    for (const Row& row : rows) {
        Property_ p(nullptr, QStringLiteral("P"), QString::fromLatin1(row.given));
        EXPECT_EQ(p.Type(), QLatin1StringView(row.type)) << row.given;
        EXPECT_EQ(p.TypeXML(), QLatin1StringView(row.typeXML)) << row.given;
        EXPECT_EQ(p.TypeXSD(), QLatin1StringView(row.typeXSD)) << row.given;
    }
}

TEST(PropertyTypeTable, EnumerationKeepsTheSchemaTypeAndUnknownNamesChangeNothing)
{
    Property_ p(nullptr, QStringLiteral("P"), QStringLiteral("guid"));
    // Enumeration brings no schema type of its own, so the one from "guid" remains. That is also
    // why a property created directly as Enumeration has an empty schema type in the table above.
    p.SetType(QStringLiteral("Enumeration"));
    EXPECT_EQ(p.Type(), QStringLiteral("Enumeration"));
    EXPECT_EQ(p.TypeXSD(), QStringLiteral("xsd:Guid"));
    p.SetType(QStringLiteral("NoSuchType"));
    EXPECT_EQ(p.Type(), QStringLiteral("Enumeration"));
    EXPECT_EQ(p.Name(), QStringLiteral("P"));
}

// A number property that is unset or holds empty text reads as the text "0", not as a number.
// Other types stay unset, and text that is no number, such as "abc", is handed back unchanged.
// Values stored as real numbers come back as numbers.
TEST(PropertyValue, GetRules)
{
    struct Row {
        const char* type;
        QVariant stored; // invalid: never set
        QVariant expected;
    };
    const Row rows[] = {
        {"integer", QVariant(), QVariant(QStringLiteral("0"))},
        {"integer", QVariant(QString()), QVariant(QStringLiteral("0"))},
        {"double", QVariant(QStringLiteral("")), QVariant(QStringLiteral("0"))},
        {"System.Int64", QVariant(), QVariant(QStringLiteral("0"))},
        {"integer", QVariant(QStringLiteral("12")), QVariant(QStringLiteral("12"))},
        {"integer", QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("abc"))},
        {"integer", QVariant(qint64(5)), QVariant(qint64(5))},
        {"double", QVariant(2.5), QVariant(2.5)},
        {"string", QVariant(), QVariant()},
        {"guid", QVariant(), QVariant()},
        {"string", QVariant(QStringLiteral("")), QVariant(QStringLiteral(""))},
        {"boolean", QVariant(true), QVariant(true)},
    };
    for (const Row& row : rows) {
        Property_ p(nullptr, QStringLiteral("P"), QString::fromLatin1(row.type));
        // Skipping the call keeps the property in its never-set state, which is different from
        // storing an empty text.
        if (row.stored.isValid())
            p.ValueWithoutEvent(row.stored);
        const QVariant got = p.Value();
        EXPECT_EQ(got.isValid(), row.expected.isValid())
            << row.type << " " << row.stored.toString().toStdString();
        // Compared on its own because QVariant treats numbers of different types as equal, so the
        // value comparison alone would let an integer pass for a double.
        EXPECT_EQ(got.metaType(), row.expected.metaType()) << row.type;
        EXPECT_EQ(got, row.expected) << row.type;
    }
}

// The declared type does not restrict what is stored: this string property takes a number, a flag
// and an object in turn, and Str follows each of them. An object reads as "object" while its
// pointer stays available through Value, and storing an invalid variant clears the property again.
TEST(PropertyValue, TextFormFollowsTheStoredValue)
{
    Property_ p(nullptr, QStringLiteral("P"), QStringLiteral("string"));
    EXPECT_EQ(p.Str(), QString());
    p.ValueWithoutEvent(5);
    EXPECT_EQ(p.Str(), QStringLiteral("5"));
    EXPECT_EQ(p.Value(), QVariant(qint64(5)));
    p.ValueWithoutEvent(true);
    EXPECT_EQ(p.Str(), QStringLiteral("True"));
    p.ValueWithoutEvent(0.1);
    EXPECT_EQ(p.Value().toDouble(), 0.1);
    p.ValueWithoutEvent(QVariant::fromValue(AbstractObjectPtr(std::make_shared<Customer>())));
    EXPECT_EQ(p.Str(), QStringLiteral("object"));
    EXPECT_NE(p.Value().value<AbstractObjectPtr>(), nullptr);
    p.ValueWithoutEvent(QVariant());
    EXPECT_EQ(p.Str(), QString());
    EXPECT_FALSE(p.Value().isValid());
}

// Numbers are compared by value, so 5 and 5.0 are the same. A text and a number are compared by
// their text, so "12" and 12 are the same too. Two texts must match exactly, including case and
// trailing blanks.
TEST(PropertyValue, SetterNotifiesOnlyOnARealChange)
{
    struct Row {
        QVariant first;
        QVariant second;
        bool changes;
    };
    const Row rows[] = {
        {QStringLiteral("Nord"), QStringLiteral("Nord"), false},
        {QStringLiteral("Nord"), QStringLiteral("nord"), true}, // case-only edits are kept
        {QStringLiteral("Nord"), QStringLiteral("Nord "), true},
        {qint64(5), 5.0, false}, // numbers by value
        {qint64(5), qint64(6), true},
        {2.5, 2.5, false},
        {true, true, false},
        {true, false, true},
        {QStringLiteral("12"), qint64(12), false},
        {QStringLiteral("True"), QStringLiteral("true"), true},
    };
    for (const Row& row : rows) {
        CountingEntity e;
        e.m_Text.SetValue(row.first);
        // The first set changes an unset property and must count once; without that baseline the
        // counts of 1 and 2 below would say nothing.
        ASSERT_EQ(e.refreshes, 1);
        e.m_Text.SetValue(row.second);
        EXPECT_EQ(e.refreshes, row.changes ? 2 : 1)
            << row.first.toString().toStdString() << " -> " << row.second.toString().toStdString();
        if (row.changes) {
            EXPECT_EQ(e.m_Text.Value(), row.second);
        }
    }
}

TEST(PropertyValue, CaseOnlyEditIsStored)
{
    CountingEntity e;
    e.m_Text.SetValue(QStringLiteral("mueller"));
    e.m_Text.SetValue(QStringLiteral("Mueller"));
    EXPECT_EQ(e.m_Text.Text(), QStringLiteral("Mueller"));
    EXPECT_EQ(e.refreshes, 2);
}

TEST(PropertyValue, WithoutEventNeverNotifiesAndAlwaysStores)
{
    CountingEntity e;
    e.m_Number.ValueWithoutEvent(QStringLiteral("7"));
    e.m_Number.ValueWithoutEvent(QStringLiteral("7"));
    e.m_Number.ValueWithoutEvent(qint64(7));
    EXPECT_EQ(e.refreshes, 0);
    // The last store replaces the text "7" by the number 7, a step the normal setter would skip
    // because both have the same text. Use this way of storing when the kind of value matters and
    // no refresh is wanted.
    EXPECT_EQ(e.m_Number.Value(), QVariant(qint64(7)));
}

TEST(PropertyValue, PropertyWithoutOwnerChangesSilently)
{
    Property_ p(nullptr, QStringLiteral("P"), QStringLiteral("string"));
    p.SetValue(QStringLiteral("x"));
    EXPECT_EQ(p.Text(), QStringLiteral("x"));
    // Destructor is an ordinary method, not the C++ destructor: it clears the property, and the
    // object can still be queried afterwards.
    p.Destructor();
    EXPECT_EQ(p.Parent(), nullptr);
    EXPECT_FALSE(p.Value().isValid());
}

TEST(PropertyValue, DescriptionsAreSharedBetweenEntities)
{
    Customer a, b;
    EXPECT_EQ(a.CustomerID()->Description(), b.CustomerID()->Description());
    // Comparing addresses shows that the name is held once for the class instead of being copied
    // into each entity.
    EXPECT_EQ(&a.CustomerID()->Name(), &b.CustomerID()->Name());
    // Every entity carries its own set of these objects, so their size adds up: at 40 bytes, the
    // 25 properties of one customer already take 1000 bytes.
    EXPECT_LE(sizeof(Property_), 40u);
}

TEST(PropertyDictionaryTest, CaseInsensitiveLookupKeepsOrderAndReplacesInPlace)
{
    PropertyDictionary dict;
    auto a = std::make_unique<Property_>(nullptr, QStringLiteral("Alpha"), QStringLiteral("string"));
    auto b = std::make_unique<Property_>(nullptr, QStringLiteral("Beta"), QStringLiteral("string"));
    auto c = std::make_unique<Property_>(nullptr, QStringLiteral("Gamma"), QStringLiteral("string"));
    auto b2 = std::make_unique<Property_>(nullptr, QStringLiteral("BETA"), QStringLiteral("string"));
    EXPECT_EQ(dict.Count(), 0);
    EXPECT_TRUE(dict.ArrayList().empty());
    // The dictionary takes plain pointers and the unique pointers above keep ownership, so a
    // property has to outlive its use through the dictionary.
    dict.Value(a->Name(), a.get());
    dict.Value(b->Name(), b.get());
    dict.Value(c->Name(), c.get());
    EXPECT_EQ(dict.Value(QStringLiteral("alpha")), a.get());
    EXPECT_TRUE(dict.HasKey(QStringLiteral("GAMMA")));
    EXPECT_FALSE(dict.HasKey(QStringLiteral("Delta")));
    EXPECT_FALSE(dict.HasKey(QString()));

    // "BETA" finds the existing entry, so the count stays at three and the new property takes over
    // position 1. The key keeps the spelling of its first registration.
    dict.Value(b2->Name(), b2.get());
    ASSERT_EQ(dict.Count(), 3);
    EXPECT_EQ(dict.Key(1), QStringLiteral("Beta"));
    EXPECT_EQ(dict.Value(QStringLiteral("beta")), b2.get());
    const auto list = dict.ArrayList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], a.get());
    EXPECT_EQ(list[1], b2.get());
    EXPECT_EQ(list[2], c.get());
    // Positions just past the end and below zero give an empty text instead of failing.
    EXPECT_EQ(dict.Key(3), QString());
    EXPECT_EQ(dict.Key(-1), QString());
}

// Positions are part of what is checked here: inserting a property into Customer shifts those
// after it and changes the count of 25.
TEST(PropertyDictionaryTest, ArrayListHoldsTheAccessorObjectsInRegistrationOrder)
{
    Customer customer;
    const auto list = customer.PropertyDictionary()->ArrayList();
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list[0]->Name(), QStringLiteral("NewMailToSeller"));
    EXPECT_EQ(list[1], customer.CustomerID());
    EXPECT_EQ(list[24]->Name(), QStringLiteral("FibuKdNr"));
    for (Property_* p : list)
        EXPECT_EQ(p->Parent(), &customer);
    // A second entity of the class finds its own properties, not the first one's.
    Customer other;
    EXPECT_EQ(other.FindProperty(QStringLiteral("customerid")), other.CustomerID());
}

// Observers are kept as plain pointers in the order they were added. Adding one twice has no
// further effect, and neither has removing an object that is not in the list.
TEST(RefreshControlTest, ObserverListKeepsOneEntryPerObject)
{
    RefreshControl subject, one, two;
    subject.AddRefreshControl(&one);
    subject.AddRefreshControl(&one);
    subject.AddRefreshControl(&two);
    EXPECT_EQ(subject.RefreshControls(), (std::vector<RefreshControl*>{&one, &two}));
    subject.RemovRefreshControl(&subject);
    EXPECT_EQ(subject.RefreshControls().size(), 2u);
    subject.RemovRefreshControl(&one);
    EXPECT_EQ(subject.RefreshControls(), (std::vector<RefreshControl*>{&two}));
    subject.RemovAllRefreshControl();
    EXPECT_TRUE(subject.RefreshControls().empty());
}

// Coding is off at first and both methods then return their input. Once it is on, a blank becomes
// "+", so a real plus sign has to become %2B to survive decoding; "ä" turns into its two UTF-8
// bytes, %C3%A4.
TEST(AbstractObjectTest, UrlCodingOnlyWhenSwitchedOn)
{
    AbstractObject object;
    const QString text = QStringLiteral("a+b c/ä");
    EXPECT_EQ(object.URLEncoding(text), text);
    EXPECT_EQ(object.URLDecoding(text), text);
    object.UseURLEncoding(true);
    const QString encoded = object.URLEncoding(text);
    EXPECT_EQ(encoded, QStringLiteral("a%2Bb+c%2F%C3%A4"));
    EXPECT_EQ(object.URLDecoding(encoded), text);
}

} // namespace
