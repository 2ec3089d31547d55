#include "services/SoapMethod_.h"

#include "model/AbstractObject.h"
#include "services/WebServices.h"

#include <QDomDocument>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The leading number of a text ("500 Internal" gives 500); 0 when it has none.
int LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < t.size() && t[i].isDigit() && i - digitsFrom < 9)
        ++i;
    if (i == digitsFrom)
        return 0;
    return t.left(i).toInt();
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
        w.writeCharacters(node.nodeValue());
    }
}

} // namespace

SoapMethod_::SoapMethod_(const QString& serviceURL, QObject* releaseForm)
    : mWebserviceUrl(serviceURL), mReleaseForm(releaseForm)
{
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
        w.writeCharacters(p.value);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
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
    return InvokeStep(action, 0, clock);
}

bool SoapMethod_::InvokeStep(const QString& action, int redirects, const QElapsedTimer& clock)
{
    mActionName = action;
    mHasSoapResult = false;
    mResultText.clear();

    SetFollowRedirects(0);
    SetPostBody(CreateSoap(action).toUtf8());
    SetUrl(mWebserviceUrl);
    SetHeaders({QStringLiteral("Content-Type: text/xml; charset=utf-8")});
    // The limit holds for the whole call, the moves of the service included.
    const int limitSeconds =
        action.compare(QLatin1String("ping"), Qt::CaseInsensitive) == 0 ? 10 : WebServices::Timeout();
    SetTimeoutMs(qMax<qint64>(1, qint64(limitSeconds) * 1000 - clock.elapsed()));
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
        WebServices::SetWebServiceBaseURL(GetBaseServiceURL());
        return InvokeStep(action, redirects + 1, clock);
    }
    if (status != 200)
        return Fail(QStringLiteral("HTTPS error: %1 %2").arg(status).arg(ErrorText()));

    ReadReply();
    return !mError;
}

// Reads the reply in one pass: the envelope and its fault by namespace and local name (any
// prefix), and the result element's content. A reply that is no well-formed SOAP envelope
// is a failure.
void SoapMethod_::ReadReply()
{
    const QString text = QString::fromUtf8(Body());
    const QString resultName = mActionName + QStringLiteral("Result");
    QXmlStreamReader reader(text);

    int depth = 0;
    bool envelope = false;
    int bodyDepth = -1; // depth of the SOAP Body element while inside it
    bool fault = false;
    QString faultCode;
    QString faultString;

    int resultDepth = -1; // depth of the result element while inside it
    bool resultFound = false;
    qsizetype resultStart = 0;
    qsizetype resultEnd = 0;
    int resultElements = 0;      // direct child elements
    bool firstChildEmpty = true; // the only child element has nothing inside
    QString resultChars;
    qsizetype lastOffset = 0;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (resultDepth >= 0) {
                if (depth == resultDepth + 1)
                    ++resultElements;
                else if (depth == resultDepth + 2)
                    firstChildEmpty = false;
            }
            if (depth == 1) {
                envelope = reader.name() == QLatin1String("Envelope") && reader.namespaceUri() == kEnvelopeNs;
                if (!envelope)
                    break;
            } else if (depth == 2 && bodyDepth < 0 && reader.name() == QLatin1String("Body") &&
                       reader.namespaceUri() == kEnvelopeNs) {
                bodyDepth = depth;
            } else if (depth == 3 && bodyDepth == 2 && reader.name() == QLatin1String("Fault") &&
                       reader.namespaceUri() == kEnvelopeNs) {
                fault = true;
                // faultcode and faultstring are the fault's own children, unqualified.
                while (!reader.atEnd()) {
                    const auto t = reader.readNext();
                    if (t == QXmlStreamReader::EndElement)
                        break; // the fault's end
                    if (t != QXmlStreamReader::StartElement)
                        continue;
                    const QString name = reader.name().toString();
                    const QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (name == QLatin1String("faultcode"))
                        faultCode = value;
                    else if (name == QLatin1String("faultstring"))
                        faultString = value;
                }
                --depth;
            }
            if (!resultFound && resultDepth < 0 &&
                reader.name().compare(resultName, Qt::CaseInsensitive) == 0) {
                resultDepth = depth;
                resultStart = reader.characterOffset();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == resultDepth) {
                resultEnd = lastOffset;
                resultDepth = -1;
                resultFound = true;
            }
            if (depth == bodyDepth)
                bodyDepth = -3; // seen and closed
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            if (resultDepth >= 0 && depth == resultDepth)
                resultChars += reader.text();
            else if (resultDepth >= 0 && depth == resultDepth + 1)
                firstChildEmpty = false;
        }
        lastOffset = reader.characterOffset();
    }

    if (reader.hasError() || !envelope || bodyDepth == -1) {
        Fail(QStringLiteral("Soap XML error: ") + text);
        return;
    }
    mHasSoapResult = true;
    if (fault) {
        mErrorCode = LeadingNumber(faultCode);
        Fail(faultString.isEmpty() ? QStringLiteral("Soap fault: ") + faultCode : faultString);
        return;
    }
    if (!resultFound)
        return;
    if (resultElements == 0)
        mResultText = resultChars.trimmed().isEmpty() ? QString() : resultChars;
    else if (resultElements == 1 && firstChildEmpty && resultChars.trimmed().isEmpty())
        mResultText.clear();
    else
        mResultText = text.mid(resultStart, resultEnd - resultStart);
}

QString SoapMethod_::Result()
{
    if (mError || !mHasSoapResult)
        return {};
    return mResultText;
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
