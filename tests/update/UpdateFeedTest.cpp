/*
 * Checks how UpdateFeed reads documents built in memory: which item is offered, which flags are
 * set, how the notes link, text and length are taken, and how deep a feed may nest. FeedOf wraps
 * items in a root and a channel, Item writes one item, and Read parses the result as build 2.3.6,
 * so the versions in a feed decide the outcome against that number. The tests for link, text and
 * length call their functions directly, without a feed around them.
 */
#include "update/UpdateFeed.h"
#include "model/XmlParse.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

QByteArray FeedOf(const QString& items, const QString& root = QStringLiteral("rss"))
{
    // Both values go into a single arg call, which replaces all places in one pass; a percent sign
    // with a digit inside the items would therefore not be taken for a placeholder.
    return QStringLiteral("<?xml version=\"1.0\"?><%1 version=\"2.0\" "
                          "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>%2"
                          "</channel></%1>")
        .arg(root, items)
        .toUtf8();
}

QString Item(const QString& version, const QString& extra = {})
{
    return QStringLiteral(
               "<item>%2<enclosure sparkle:shortVersionString=\"%1\" urlWin32=\"https://h/%1.exe\" "
               "lengthWin32=\"1048576\" MD5Win32=\"ABC\"/></item>")
        .arg(version, extra);
}

UpdateFeedReading Read(const QByteArray& feed)
{
    // The language "?" matches none of the links used in these tests, so the choice of notes falls
    // to a link without a language or to the first one.
    return UpdateFeed::Read(feed, QStringLiteral("2.3.6"), QStringLiteral("?"));
}

TEST(UpdateFeed, OffersTheFirstNewerItemInDocumentOrder)
{
    // 2.3.5 is below 2.3.6 and only sets the older flag; 2.3.7 is the first above it and is
    // offered. 2.3.8 is higher but comes later, so the order in the feed decides and not the
    // highest number.
    const UpdateFeedReading r = Read(FeedOf(Item("2.3.5") + Item("2.3.7") + Item("2.3.8")));
    ASSERT_TRUE(r.wellFormed);
    ASSERT_TRUE(r.offer);
    EXPECT_EQ(r.offer->version, QStringLiteral("2.3.7"));
    EXPECT_EQ(r.offer->downloadUrl, QStringLiteral("https://h/2.3.7.exe"));
    EXPECT_EQ(r.offer->length, 1048576);
    EXPECT_EQ(r.offer->checksum, QStringLiteral("ABC"));
    EXPECT_TRUE(r.foundOlderVersion);
    EXPECT_TRUE(r.foundNewerVersion);
    EXPECT_FALSE(r.foundCurrentVersion);
}

TEST(UpdateFeed, FlagsWhenNothingIsOffered)
{
    // A document can be well formed and still hold nothing to judge: an item without an enclosure
    // sets no flag, and under a root other than rss even 2.4.0 is not seen as newer. Only text
    // that does not parse, the empty one included, clears wellFormed.
    const struct {
        const char* name;
        QByteArray feed;
        bool wellFormed, current, older;
    } cases[] = {
        {"this build", FeedOf(Item("2.3.6")), true, true, false},
        {"older only", FeedOf(Item("2.3.5") + Item("1.0")), true, false, true},
        {"empty version counts as older", FeedOf(Item("")), true, false, true},
        {"no enclosure", FeedOf("<item><title>x</title></item>"), true, false, false},
        {"no rss", FeedOf(Item("2.4.0"), "feed"), true, false, false},
        {"not XML", "<rss><channel>", false, false, false},
        {"empty", "", false, false, false},
    };
    for (const auto& c : cases) {
        const UpdateFeedReading r = Read(c.feed);
        EXPECT_EQ(r.wellFormed, c.wellFormed) << c.name;
        EXPECT_FALSE(r.offer) << c.name;
        EXPECT_FALSE(r.foundNewerVersion) << c.name;
        EXPECT_EQ(r.foundCurrentVersion, c.current) << c.name;
        EXPECT_EQ(r.foundOlderVersion, c.older) << c.name;
    }
}

TEST(UpdateFeed, NamesInOtherCasesOrWithPrefixesAreFound)
{
    // The sparkle prefix is not declared in this feed, and its attributes are found all the same.
    const QByteArray feed =
        "<?xml version=\"1.0\"?><RSS xmlns:s=\"x\"><Channel><ITEM><s:releaseNotesLink>https://h/n.html"
        "</s:releaseNotesLink><title>t</title></ITEM><Item><Enclosure sparkle:shortVersionString=\"\" "
        "sparkle:version=\"2.5\" lengthWin32=\"12.9\"/></Item></Channel></RSS>";
    const UpdateFeedReading r = Read(feed);
    ASSERT_TRUE(r.offer);
    // The first item has no enclosure and is skipped; the empty short version gives way.
    EXPECT_EQ(r.offer->version, QStringLiteral("2.5"));
    EXPECT_EQ(r.offer->length, 12);
    // A missing attribute gives an empty string and does not stop the item from being offered.
    EXPECT_EQ(r.offer->downloadUrl, QString());
    EXPECT_EQ(r.offer->checksum, QString());
}

TEST(UpdateFeed, ReleaseNotesLinkChoice)
{
    auto link = [](const char* lang, const char* url) {
        return lang
                   ? QStringLiteral("<sparkle:releaseNotesLink xml:lang=\"%1\">%2</sparkle:releaseNotesLink>")
                         .arg(QString::fromLatin1(lang), QString::fromLatin1(url))
                   : QStringLiteral("<releaseNotesLink>%1</releaseNotesLink>").arg(QString::fromLatin1(url));
    };
    // The first link that has the wanted language or no language at all is taken, and failing that
    // the first link of all. With "en" the links de, en, none give E, since de is passed over;
    // with "EN" the order de, none, en gives N, because the link without a language comes first.
    const struct {
        const char* name;
        QString links;
        const char* language;
        const char* chosen;
    } cases[] = {
        {"no language wins", link("de", "D") + link("en", "E") + link(nullptr, "N"), "?", "N"},
        {"first other language", link("de", "D") + link("fr", "F"), "?", "D"},
        {"none", QString(), "?", ""},
        {"own language", link("de", "D") + link("en", "E") + link(nullptr, "N"), "en", "E"},
        {"first of own or none", link("de", "D") + link(nullptr, "N") + link("en", "E"), "EN", "N"},
        {"exact language only", link("de", "D") + link("fr", "F"), "de-DE", "D"},
        {"white space kept", link(nullptr, " https://h/n.html\n"), "?", " https://h/n.html\n"},
    };
    for (const auto& c : cases) {
        QDomDocument doc;
        // The false argument turns namespace processing off, so the undeclared sparkle prefix
        // simply stays part of the name.
        ASSERT_TRUE(doc.setContent(QStringLiteral("<item>%1</item>").arg(c.links), false));
        EXPECT_EQ(UpdateFeed::FindDescriptionURL(doc.documentElement(), QString::fromLatin1(c.language)),
                  QString::fromLatin1(c.chosen))
            << c.name;
    }
}

TEST(UpdateFeed, TextChildIsThePlainTextOnly)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QByteArray("<a><!--c--><![CDATA[cdata]]> plain <b/>more</a>"), false));
    // The comment and the CDATA section before the text are passed over, and "more" after the b
    // element is not joined on. The spaces around the word are kept.
    EXPECT_EQ(UpdateFeed::GetTextChild(doc.documentElement()), QStringLiteral(" plain "));
    ASSERT_TRUE(doc.setContent(QByteArray("<a><![CDATA[only]]></a>"), false));
    EXPECT_EQ(UpdateFeed::GetTextChild(doc.documentElement()), QString());
}

TEST(UpdateFeed, LengthTexts)
{
    // A fraction is cut off and not rounded, so 12.9 gives 12. Text without a number, a negative
    // value and one too big for 64 bits all give 0. The last case is the largest qint64, which a
    // double cannot hold exactly.
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {{"1048576", 1048576},
                 {"", 0},
                 {"12.9", 12},
                 {"abc", 0},
                 {"-5", 0},
                 {"99999999999999999999999", 0},
                 {"9223372036854775807", 9223372036854775807LL}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeed::LengthValue(c.text), c.value) << c.text;
}

// The feed is read at start-up: nested as deep as a service reply may be it is read, deeper
// it is refused before it is built (Qt's builder slows with the square of the depth, so a feed
// within the size cap could hold the program for minutes).
TEST(UpdateFeed, NestingIsBoundedAsInTheServiceReplies)
{
    // rss and channel are the two outer levels; the item offered comes first.
    const auto nested = [](int depth) {
        // The depth counts rss and channel as well: a depth of 10 puts 8 nested x elements inside
        // the channel.
        const int inner = depth - 2;
        return FeedOf(Item("2.4.0") + QStringLiteral("<x>").repeated(inner) +
                      QStringLiteral("</x>").repeated(inner));
    };
    const struct {
        const char* name;
        int depth;
        bool read;
    } cases[] = {
        {"at the limit", ModelXml::kMaxDepth, true},
        {"one deeper", ModelXml::kMaxDepth + 1, false},
        {"a hundred thousand deep", 100'000, false},
    };
    for (const auto& c : cases) {
        const UpdateFeedReading r = Read(nested(c.depth));
        // The newer item stands before the deep part, yet past the limit nothing is offered: the
        // feed is refused as a whole and reported as not well formed.
        EXPECT_EQ(r.wellFormed, c.read) << c.name;
        EXPECT_EQ(r.offer.has_value(), c.read) << c.name;
    }
}

} // namespace
