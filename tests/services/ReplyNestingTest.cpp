#include "model/XmlParse.h"

#include <QDomDocument>
#include <QList>

#include <gtest/gtest.h>

namespace {

// Elements nested `depth` deep, each start tag carrying `attribute`, with `inside` in the
// innermost one.
QByteArray Nested(int depth, const QByteArray& attribute = {}, const QByteArray& inside = "x")
{
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < depth; ++i) {
        open += "<a" + attribute + ">";
        close += "</a>";
    }
    return open + inside + close;
}

// The reply reader's nesting guard: a reply nested deeper than the limit is refused before it
// becomes a document (freeing such a document would end the program); everything else is read.
// The fast scan over UTF-8 must never count less than the parser builds.
TEST(ReplyNesting, DeepRepliesAreRefusedWhateverTheyHold)
{
    const int limit = ModelXml::kMaxDepth;
    const QByteArray comment = "<!-- </a></a></a> -->";
    const QByteArray cdata = "<![CDATA[</a></a></a>]]>";
    struct Case {
        const char* what;
        QByteArray data;
        bool read;
    };
    const QList<Case> cases{
        {"at the limit", Nested(limit), true},
        {"one deeper", Nested(limit + 1), false},
        {"far deeper", Nested(50'000), false},
        {"empty elements side by side", Nested(limit - 1, {}, QByteArray("<b/>").repeated(5)), true},
        {"'/>' in attribute values", Nested(limit + 1, " v=\"/>\" w='a/>'"), false},
        {"'>' in attribute values", Nested(limit, " v=\">\""), true},
        {"closing tags inside a comment", Nested(limit + 1, {}, comment), false},
        {"closing tags inside CDATA", Nested(limit + 1, {}, cdata), false},
        {"text with '/>'", Nested(limit + 1, {}, "a /> b"), false},
        {"declaration and instruction", "<?xml version=\"1.0\"?><?pi a?>" + Nested(limit + 1), false},
        {"document type", "<!DOCTYPE a>" + Nested(limit + 1), false},
        {"document type, shallow", "<!DOCTYPE a>" + Nested(3), true},
        {"not well-formed", Nested(3).chopped(1), false},
    };
    for (const Case& c : cases) {
        QDomDocument doc;
        EXPECT_EQ(ModelXml::ParseNamespacedDocument(c.data, doc), c.read) << c.what;
        EXPECT_EQ(doc.documentElement().isNull(), !c.read) << c.what;
    }

    // UTF-16 is checked by the parser's own reading.
    for (const bool deep : {false, true}) {
        const QString text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                             QString::fromLatin1(Nested(deep ? limit + 1 : limit));
        QByteArray utf16("\xFF\xFE");
        utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QDomDocument doc;
        EXPECT_EQ(ModelXml::ParseNamespacedDocument(utf16, doc), !deep);
    }
}

} // namespace
