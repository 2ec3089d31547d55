#include "services/SoapMethod_.h"

#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "model/XmlParse.h"
#include "platform/ProgramEnd.h"
#include "services/WebServices.h"
#include "settings/LeadingInteger.h"

#include <QDomDocument>
#include <QTextStream>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace {

const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The number a fault code begins with ("42 Busy" gives 42), held to the int range.
int FaultCodeNumber(const QString& text)
{
    const qint64 n = SettingsText::LeadingInteger(text.trimmed());
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return static_cast<int>(qBound(kMin, n, kMax));
}

// Text for the request. A conforming XML parser reads a literal CR as LF, so CR goes as the
// character reference and arrives as CR.
void WriteText(QXmlStreamWriter& w, const QString& text)
{
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(QLatin1Char('\r')); cr >= 0;
         cr = text.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            w.writeCharacters(text.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < text.size())
        w.writeCharacters(from == 0 ? text : text.mid(from));
}

// The first element of the tree below root (root included) whose local name equals name,
// ignoring case, in document order.
QDomElement FindElement(const QDomElement& root, const QString& name)
{
    QDomNode node = root;
    while (!node.isNull()) {
        if (node.isElement() && node.localName().compare(name, Qt::CaseInsensitive) == 0)
            return node.toElement();
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        while (!node.isNull() && node != root && node.nextSibling().isNull())
            node = node.parentNode();
        if (node.isNull() || node == root)
            break;
        node = node.nextSibling();
    }
    return {};
}

// Whether the text is a well-formed SOAP envelope.
bool IsEnvelope(const QByteArray& body)
{
    QDomDocument document;
    if (!ModelXml::ParseNamespacedDocument(body, document))
        return false;
    const QDomElement root = document.documentElement();
    return root.localName() == QLatin1String("Envelope") && root.namespaceURI() == kEnvelopeNs;
}

// The faultstring of an envelope's fault (else "Soap fault: " and its faultcode); null when
// the body holds no fault.
QString FaultTextOf(const QByteArray& body);

// A child element of the envelope namespace with that local name.
QDomElement EnvelopeChild(const QDomElement& parent, const QString& localName)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == localName && e.namespaceURI() == kEnvelopeNs)
            return e;
    return {};
}

// A deep copy of a ready element into the request.
void WriteNode(QXmlStreamWriter& w, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement e = node.toElement();
        w.writeStartElement(e.tagName());
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            w.writeAttribute(a.name(), a.value());
        }
        for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
            WriteNode(w, child);
        w.writeEndElement();
    } else if (node.isCDATASection()) {
        w.writeCDATA(node.nodeValue());
    } else if (node.isText()) {
        WriteText(w, node.nodeValue());
    }
}

// faultcode and faultstring are the fault's own children, unqualified.
struct FaultParts {
    QString code;
    QString text; // the faultstring, or the code when the fault gives none
};

FaultParts ReadFault(const QDomElement& fault)
{
    FaultParts parts;
    QString faultString;
    for (QDomElement e = fault.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == QLatin1String("faultcode"))
            parts.code = e.text();
        else if (e.localName() == QLatin1String("faultstring"))
            faultString = e.text();
    }
    parts.text = faultString.isEmpty() ? QStringLiteral("Soap fault: ") + parts.code : faultString;
    return parts;
}

QString FaultTextOf(const QByteArray& body)
{
    QDomDocument document;
    if (!ModelXml::ParseNamespacedDocument(body, document))
        return {};
    const QDomElement fault = EnvelopeChild(EnvelopeChild(document.documentElement(), QStringLiteral("Body")),
                                            QStringLiteral("Fault"));
    if (fault.isNull())
        return {};
    return ReadFault(fault).text;
}

} // namespace

SoapMethod_::SoapMethod_(const QString& serviceURL, QObject* releaseForm)
    : mWebserviceUrl(serviceURL), mReleaseForm(releaseForm)
{
    SetGiveUpAtEnd(true);
}

SoapMethod_::~SoapMethod_() = default;

long SoapMethod_::GetInfoResponseCode()
{
    const long connect = ConnectCode();
    if (connect == 407)
        return 407;
    const long status = ResponseCode();
    return status == 0 ? connect : status;
}

bool SoapMethod_::Event_Progress(qint64, qint64, qint64, qint64, double)
{
    return false;
}

bool SoapMethod_::OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)
{
    const qint64 total = downloadTotal + uploadTotal;
    const double percent = total > 0 ? 100.0 * double(downloaded + uploaded) / double(total) : 0.0;
    return Event_Progress(downloadTotal, downloaded, uploadTotal, uploaded, percent);
}

// ---------------------------------------------------------------------------------------------
// Parameters

void SoapMethod_::AddElementParameter(const QString& name, const QDomElement& element, bool isObject)
{
    SoapParameter p;
    p.name = name;
    p.xmlValue = mParameterDocument.importNode(element, true).toElement();
    p.IsArray = !isObject;
    p.IsObject = isObject;
    mSoapParameters.append(p);
}

void SoapMethod_::Parameter(const QString& name, const QList<AbstractObjectPtr>& list,
                            const QString& itemName)
{
    if (name.isEmpty())
        return;
    QDomElement root = mParameterDocument.createElement(name);
    for (const AbstractObjectPtr& entity : list) {
        if (!entity)
            continue;
        const QDomDocument item = entity->ObjectToXML(itemName);
        root.appendChild(mParameterDocument.importNode(item.documentElement(), true));
    }
    AddElementParameter(name, root, true);
}

void SoapMethod_::Parameter(const QString& name, const AbstractObjectPtr& entity)
{
    if (name.isEmpty())
        return;
    if (!entity) {
        // No entity: an empty element, so the request keeps its shape.
        AddElementParameter(name, mParameterDocument.createElement(name), true);
        return;
    }
    const QDomDocument doc = entity->ObjectToXML(name);
    AddElementParameter(name, doc.documentElement(), true);
}

void SoapMethod_::Parameter(const QString& name, bool value)
{
    if (name.isEmpty())
        return;
    SoapParameter p;
    p.name = name;
    p.value = value ? QStringLiteral("true") : QStringLiteral("false");
    p.XsiType = QStringLiteral("xsd:bool");
    mSoapParameters.append(p);
}

void SoapMethod_::Parameter(const QString& name, int value)
{
    if (name.isEmpty())
        return;
    SoapParameter p;
    p.name = name;
    p.value = QString::number(value);
    p.XsiType = QStringLiteral("xsd:int");
    mSoapParameters.append(p);
}

void SoapMethod_::Parameter(const QString& name, const QStringList& items)
{
    if (name.isEmpty())
        return;
    // Each item is a text node of its own element, so markup in an item stays text.
    QDomElement root = mParameterDocument.createElement(name);
    for (const QString& item : items) {
        QDomElement e = mParameterDocument.createElement(QStringLiteral("string"));
        e.appendChild(mParameterDocument.createTextNode(item));
        root.appendChild(e);
    }
    AddElementParameter(name, root, false);
}

void SoapMethod_::Parameter(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    SoapParameter p;
    p.name = name;
    p.value = value;
    p.XsiType = QStringLiteral("xsd:string");
    mSoapParameters.append(p);
}

void SoapMethod_::Parameter(const QString& name, const QDomElement& node)
{
    if (node.isNull())
        return;
    AddElementParameter(name, node, false);
}

// ---------------------------------------------------------------------------------------------
// Request

QString SoapMethod_::CreateSoap(const QString& action)
{
    // Written with a stream writer so that the declarations keep their order.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QXmlStreamWriter w(&text);
    w.writeStartElement(QStringLiteral("SOAP:Envelope"));
    w.writeAttribute(QStringLiteral("xmlns:SOAP"), kEnvelopeNs);
    w.writeAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    w.writeAttribute(QStringLiteral("xmlns:xsi"),
                     QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    w.writeAttribute(QStringLiteral("xmlns:ENC"),
                     QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/"));
    w.writeAttribute(QStringLiteral("xmlns:si"), QStringLiteral("http://soapinterop.org/xsd"));
    w.writeStartElement(QStringLiteral("SOAP:Body"));
    w.writeStartElement(action);
    w.writeAttribute(QStringLiteral("xmlns"), QString::fromLatin1(WebServices::kServiceNamespace));
    for (const SoapParameter& p : mSoapParameters) {
        if (p.IsArray || p.IsObject) {
            WriteNode(w, p.xmlValue);
            continue;
        }
        w.writeStartElement(p.name);
        if (!p.XsiType.isEmpty())
            w.writeAttribute(QStringLiteral("xsi:type"), p.XsiType);
        WriteText(w, p.value);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    // The writer leaves out what XML cannot hold and only notes it, and a lone half of a
    // surrogate pair would go as a replacement character: such a request would send another
    // text than the one asked for.
    if (w.hasError() || !text.isValidUtf16())
        return {};
    return text;
}

// ---------------------------------------------------------------------------------------------
// The call

bool SoapMethod_::Fail(const QString& message)
{
    mError = true;
    mErrorMessage = message;
    return false;
}

bool SoapMethod_::Invoke(const QString& action)
{
    QElapsedTimer clock;
    clock.start();
    const QString page = mWebserviceUrl;
    const bool ok = InvokeStep(action, 0, clock);
    // The service moved: the whole client follows, but only once the new place answered.
    if (ok && mMovesServiceBase && mWebserviceUrl != page)
        WebServices::SetWebServiceBaseURL(GetBaseServiceURL());
    return ok;
}

bool SoapMethod_::InvokeStep(const QString& action, int redirects, const QElapsedTimer& clock)
{
    mActionName = action;
    mHasSoapResult = false;
    mServiceAnswered = false;
    mUnsent = false;
    mHeldBackByTheEnd = false;
    mFault = QString();
    mResultElement = QDomElement();
    mItemsRead = false;
    mItems.clear();

    // Once the end is asked nothing more leaves: what it was to do stays owed in the record.
    if (ProgramEnd::Asked()) {
        mUnsent = true;
        mHeldBackByTheEnd = true;
        mLastPerformResult = 0;
        return Fail(QStringLiteral("not sent: the program ends"));
    }
    const QString request = CreateSoap(action);
    if (request.isEmpty()) {
        mUnsent = true;
        mLastPerformResult = 0;
        return Fail(QStringLiteral("XML error: a parameter holds a character that a request cannot carry"));
    }
    SetFollowRedirects(0);
    SetPostBody(request.toUtf8());
    SetUrl(mWebserviceUrl);
    SetHeaders({QStringLiteral("Content-Type: text/xml; charset=utf-8")});
    // The limit holds for the whole call, the moves of the service included.
    const qint64 limitMs = action.compare(QLatin1String("ping"), Qt::CaseInsensitive) == 0
                               ? WebServices::PingTimeLimitMs()
                               : WebServices::CallTimeLimitMs();
    SetTimeoutMs(qMax<qint64>(1, limitMs - clock.elapsed()));
    SetProxy(WebServices::CurrentProxy());

    const CURLcode code = Perform();
    mLastPerformResult = static_cast<int>(code);
    if (code != CURLE_OK)
        return Fail(QStringLiteral("CURL error: %1 %2").arg(static_cast<int>(code)).arg(ErrorText()));

    const long status = GetInfoResponseCode();
    if (status == 301 || status == 302) {
        if (redirects >= kMaxRedirects)
            return Fail(
                QStringLiteral("HTTPS error: %1 more than %2 redirects").arg(status).arg(kMaxRedirects));
        const QString target = GetLocationFromHeaderData();
        if (!IsAllowedUrl(target))
            return Fail(
                QStringLiteral("HTTPS error: %1 redirect to an address that is not https").arg(status));
        mWebserviceUrl = target;
        return InvokeStep(action, redirects + 1, clock);
    }
    if (status != 200) {
        // A fault comes with status 500: the service itself answered, with an error.
        mServiceAnswered = IsEnvelope(Body());
        if (mServiceAnswered)
            mFault = FaultTextOf(Body());
        return Fail(QStringLiteral("HTTPS error: %1 %2").arg(status).arg(ErrorText()));
    }

    ReadReply();
    mServiceAnswered = mHasSoapResult;
    return !mError;
}

void SoapMethod_::ReadItems(const QString& itemName)
{
    mItemName = itemName;
}

// ReadReply and ReadList in one pass of a token reader, for a reply without a fault: the
// envelope and its first body by namespace and local name, the result as the first element
// named after the action, its items read by AbstractObject::StreamToObject. False, with
// nothing kept, for anything else; the document then decides.
bool SoapMethod_::ReadReplyItems()
{
    const std::optional<bool> scanned = ModelXml::ScanWithinDepth(Body());
    if (!scanned || !*scanned)
        return false;
    const QString resultName = mActionName + QStringLiteral("Result");
    const AbstractObject* factory = Globals::StaticAbstractObject();
    QList<AbstractObjectPtr> items;
    QXmlStreamReader reader(Body());
    int depth = 0;
    int resultDepth = 0; // while inside the result
    bool resultSeen = false;
    enum class Place { Before, Inside, After } body = Place::Before;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == resultDepth)
                resultDepth = 0;
            if (depth == 2 && body == Place::Inside)
                body = Place::After;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const bool envelopeNs = reader.namespaceUri() == kEnvelopeNs;
        if (depth == 1 && !(envelopeNs && reader.name() == QLatin1String("Envelope")))
            return false;
        if (depth == 2 && body == Place::Before && envelopeNs && reader.name() == QLatin1String("Body"))
            body = Place::Inside;
        else if (depth == 3 && body == Place::Inside && envelopeNs && reader.name() == QLatin1String("Fault"))
            return false;
        if (resultDepth && depth == resultDepth + 1) {
            const QString name = reader.name().toString();
            if (!mItemName->isEmpty() && name.compare(*mItemName, Qt::CaseInsensitive) != 0) {
                reader.skipCurrentElement();
            } else {
                const std::optional<AbstractObjectPtr> item = factory->StreamToObject(name, reader);
                if (!item)
                    return false;
                if (*item)
                    items.append(*item);
            }
            --depth;
            continue;
        }
        if (!resultSeen && reader.name().compare(resultName, Qt::CaseInsensitive) == 0) {
            resultSeen = true;
            resultDepth = depth;
        }
    }
    if (reader.hasError() || body == Place::Before)
        return false;
    mHasSoapResult = true;
    mItemsRead = true;
    mItems = std::move(items);
    return true;
}

// The reply as a namespace-aware document: the envelope and its fault by namespace and local
// name (any prefix), the result element as a node of that document, so prefixes declared on
// outer elements (xsi:nil, xsi:type) stay in scope and white space between elements does not
// matter. A reply that is no well-formed SOAP envelope is a failure.
void SoapMethod_::ReadReply()
{
    if (mItemName && ReadReplyItems())
        return;
    QDomDocument document;
    const QDomElement envelope =
        ModelXml::ParseNamespacedDocument(Body(), document) ? document.documentElement() : QDomElement();
    const QDomElement body =
        envelope.localName() == QLatin1String("Envelope") && envelope.namespaceURI() == kEnvelopeNs
            ? EnvelopeChild(envelope, QStringLiteral("Body"))
            : QDomElement();
    if (body.isNull()) {
        Fail(QStringLiteral("Soap XML error: ") + QString::fromUtf8(Body()));
        return;
    }
    mHasSoapResult = true;

    const QDomElement fault = EnvelopeChild(body, QStringLiteral("Fault"));
    if (!fault.isNull()) {
        const FaultParts parts = ReadFault(fault);
        mErrorCode = FaultCodeNumber(parts.code);
        mFault = parts.text;
        Fail(mFault);
        return;
    }
    mResultElement = FindElement(envelope, mActionName + QStringLiteral("Result"));
}

QDomElement SoapMethod_::ResultElement() const
{
    if (mError || !mHasSoapResult)
        return {};
    return mResultElement;
}

QString SoapMethod_::ResultText(const QDomElement& result)
{
    const QDomNode first = result.firstChild();
    if (first.isNull())
        return {};
    // One text (or one empty element): its value.
    if (first.nextSibling().isNull() && !first.hasChildNodes())
        return first.isElement() ? QString() : first.nodeValue();
    QString text;
    QTextStream stream(&text);
    for (QDomNode child = first; !child.isNull(); child = child.nextSibling())
        child.save(stream, -1);
    stream.flush();
    return text;
}

QString SoapMethod_::Result()
{
    return ResultText(ResultElement());
}

QString SoapMethod_::GetLocationFromHeaderData()
{
    return RedirectUrl();
}

QString SoapMethod_::GetBaseServiceURL()
{
    if (mWebserviceUrl.isEmpty())
        return {};
    const QUrl url(mWebserviceUrl);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString() +
           '/';
}
