/*
 * Runs an HTTPS server that answers SOAP calls, plain pages and streamed uploads from registered
 * handlers, logs the requests and can spoil answers on demand. In Handle, CheckSoap judges a SOAP
 * request, then an injection may delay, replace or lose the answer, and otherwise the handler
 * makes it; HandleStream does the like for uploads. handlerMutex runs SOAP and page handlers one
 * at a time, stateMutex guards injections and log, waitMutex the stopping flag. Stream pages must
 * be added before Start, which hands them to the server.
 */
#include "fakeservice/FakeService.h"

#include "fakeservice/RunCertificates.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace {

const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kSiNs = QStringLiteral("http://soapinterop.org/xsd");
// The trailing slash is part of the name: CheckSoap expects a SOAPAction of this text with the
// action's name directly after it.
const QString kServiceNs = QStringLiteral("http://OrvenwaldServices/");
// Handle compares the request's header with this whole string, so other spacing or letter case is
// refused.
const QString kXmlContentType = QStringLiteral("text/xml; charset=utf-8");

// httplib works with std::string and the rest with QString; Q and S convert between them as UTF-8.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QString& s)
{
    return s.toStdString();
}

struct SoapOperation {
    // In the order the client must send them; CheckSoap compares by position.
    QList<FakeParamRule> params;
    FakeSoapHandler handler;
};

// Element children only; sets `text` when non-blank text stands between them.
QList<QDomElement> ChildElements(const QDomElement& parent, bool* strayText = nullptr)
{
    // Comments and processing instructions are passed over. strayText is raised but not cleared
    // here, so one flag can serve several calls, as in CheckSoap.
    QList<QDomElement> out;
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            out << n.toElement();
        else if ((n.isText() || n.isCDATASection()) && !n.nodeValue().trimmed().isEmpty() && strayText)
            *strayText = true;
    }
    return out;
}

// Text content as the service writes it: markup escaped, CR as a character reference (a literal
// CR would reach the client as LF).
QString EscapeText(const QString& text)
{
    // Escaped first, because the & of the character reference would otherwise be escaped itself.
    QString out = FakeService::Escape(text);
    out.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return out;
}

// Writes a reply document (read without namespace processing, so every declaration is an
// attribute and stays where it was) in a style.
class StyledWriter {
  public:
    StyledWriter(const QString& resultName, const FakeReplyStyle& style)
        : mResultName(resultName), mStyle(style)
    {
    }

    QString Write(const QDomDocument& document)
    {
        // The declaration is written by hand, since the walk starts at the document element.
        // Assigning mOut also drops the text of an earlier call.
        mOut = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        Element(document.documentElement(), 0, false);
        return mOut;
    }

  private:
    static QString LocalName(const QString& tag)
    {
        // The document was read without namespace processing, so the prefix is still part of the
        // tag: soap:Body gives Body, and a name without a colon stays as it is.
        const qsizetype colon = tag.indexOf(QLatin1Char(':'));
        return colon < 0 ? tag : tag.mid(colon + 1);
    }

    void Indent(int depth)
    {
        // Depth 2 gives a line break and four spaces.
        if (mStyle.indented)
            mOut += QLatin1Char('\n') + QString(depth * 2, QLatin1Char(' '));
    }

    void Element(const QDomElement& e, int depth, bool inResult)
    {
        // True for the result element and everything below it. It is passed by value, so elements
        // that follow the result are not affected.
        inResult = inResult || LocalName(e.tagName()) == mResultName;
        Indent(depth);
        mOut += QLatin1Char('<') + e.tagName();
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            mOut +=
                QLatin1Char(' ') + a.name() + QStringLiteral("=\"") + FakeService::Escape(a.value()) + '"';
        }
        // Typed values mark only elements without child elements: one holding text gets
        // xsi:type="xsd:string", an empty one gets xsi:nil="true". An empty result element is
        // itself such a leaf and is marked nil.
        const bool leaf = e.firstChildElement().isNull();
        if (inResult && mStyle.typedValues && leaf)
            mOut += e.hasChildNodes() ? QStringLiteral(" xsi:type=\"xsd:string\"")
                                      : QStringLiteral(" xsi:nil=\"true\"");
        if (!e.hasChildNodes()) {
            mOut += QStringLiteral("/>");
            return;
        }
        mOut += QLatin1Char('>');
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n.isElement())
                Element(n.toElement(), depth + 1, inResult);
            else if (n.isCDATASection())
                mOut += QStringLiteral("<![CDATA[") + n.nodeValue() + QStringLiteral("]]>");
            else if (n.isText())
                mOut += EscapeText(n.nodeValue());
        }
        // The end tag gets its own line only after child elements; behind text, the line break
        // would become part of the value.
        if (!leaf)
            Indent(depth);
        mOut += QStringLiteral("</") + e.tagName() + QLatin1Char('>');
    }

    QString mResultName;
    FakeReplyStyle mStyle;
    QString mOut;
};

} // namespace

// ---------------------------------------------------------------------------------------------

bool FakeSoapRequest::Has(const QString& name) const
{
    // Text gives an empty string for a missing parameter as well as for an empty one; this tells
    // them apart.
    for (const FakeSoapParam& p : params)
        if (p.name == name)
            return true;
    return false;
}

QString FakeSoapRequest::Text(const QString& name) const
{
    for (const FakeSoapParam& p : params)
        if (p.name == name)
            return p.text;
    return {};
}

int FakeSoapRequest::Int(const QString& name) const
{
    // Missing, non-numeric and overflowing text gives 0. A handler that must tell this from a real
    // 0 has to parse Text itself.
    return Text(name).toInt();
}

bool FakeSoapRequest::Bool(const QString& name) const
{
    // Only the exact word counts: "1" and "True" read as false.
    return Text(name) == QLatin1String("true");
}

QDomElement FakeSoapRequest::Element(const QString& name) const
{
    for (const FakeSoapParam& p : params)
        if (p.name == name)
            return p.element;
    // A null element, on which a walk over the children ends at once.
    return {};
}

// Escapes its argument, while Xml passes it on as it is. A value that may hold & or < belongs
// here; ready-made elements belong in Xml, whose caller must have escaped the values inside them.
FakeSoapReply FakeSoapReply::Text(const QString& text)
{
    FakeSoapReply r;
    r.kind = Kind::Result;
    r.resultXml = FakeService::Escape(text);
    return r;
}

FakeSoapReply FakeSoapReply::Xml(const QString& innerXml)
{
    FakeSoapReply r;
    r.kind = Kind::Result;
    r.resultXml = innerXml;
    return r;
}

FakeSoapReply FakeSoapReply::Void()
{
    return {};
}

FakeSoapReply FakeSoapReply::Fault(const QString& code, const QString& message)
{
    FakeSoapReply r;
    r.kind = Kind::Fault;
    r.faultCode = code;
    r.faultString = message;
    return r;
}

FakeInjection FakeInjection::Fault(const QString& faultString, const QString& faultCode,
                                   const QString& prefix, int status, bool withHeader)
{
    FakeInjection i;
    i.status = status;
    i.body = FakeService::FaultEnvelope(faultCode, faultString, prefix, withHeader);
    return i;
}

// The envelope starts correctly, but the element inside Body is not closed, so a parser fails at
// Body's end tag and not at the first byte.
FakeInjection FakeInjection::Malformed(int status)
{
    FakeInjection i;
    i.status = status;
    i.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kEnvelopeNs.toUtf8() +
             "\"><soap:Body><broken></soap:Body>";
    return i;
}

// The body is HTML, so a client that expects a SOAP envelope finds none. The status must not be 0,
// which Handle reads as no replacement reply.
FakeInjection FakeInjection::HttpError(int status)
{
    FakeInjection i;
    i.status = status;
    i.contentType = QStringLiteral("text/html; charset=utf-8");
    i.body = "<html><body>Error " + QByteArray::number(status) + "</body></html>";
    return i;
}

FakeInjection FakeInjection::Redirect(const QString& location, int status)
{
    FakeInjection i;
    i.status = status;
    i.contentType = QStringLiteral("text/html; charset=utf-8");
    i.headers.insert(QStringLiteral("Location"), location);
    i.body = "<html><body>Object moved</body></html>";
    return i;
}

FakeInjection FakeInjection::Delay(int ms)
{
    FakeInjection i;
    i.delayMs = ms;
    return i;
}

FakeInjection FakeInjection::Hold(std::shared_ptr<FakeGate> gate)
{
    FakeInjection i;
    // Shared with the code that will open it; the injection's copies keep the gate alive while a
    // request waits there.
    i.gate = std::move(gate);
    return i;
}

int FakeGate::Arrived() const
{
    std::lock_guard lock(mMutex);
    // This count only grows, whereas Held falls again as requests leave the gate.
    return mArrived;
}

int FakeGate::Held() const
{
    std::lock_guard lock(mMutex);
    return mHeld;
}

void FakeGate::Open()
{
    {
        // Changed under the mutex, so a waiter between its test and its sleep cannot miss it. The
        // notice follows after the lock is released, so the woken threads do not run into it.
        std::lock_guard lock(mMutex);
        mOpen = true;
    }
    mChanged.notify_all();
}

bool FakeGate::IsOpen() const
{
    std::lock_guard lock(mMutex);
    return mOpen;
}

void FakeGate::Pass(const std::function<bool()>& stop)
{
    // stop is called with this mutex held, and the one Hold passes takes waitMutex inside. A
    // gate's mutex must therefore not be taken by a thread that holds waitMutex, or the two could
    // block each other.
    std::unique_lock lock(mMutex);
    // Both counts rise before the wait, so a request shows up here even when the gate is already
    // open.
    ++mArrived;
    ++mHeld;
    mChanged.wait(lock, [&] { return mOpen || stop(); });
    --mHeld;
}

void FakeGate::Wake()
{
    {
        // The empty lock does the work: a waiter that has just found stop() false holds the mutex
        // until it sleeps, so after this block the notice cannot fall between its test and its
        // sleep.
        std::lock_guard lock(mMutex);
    }
    mChanged.notify_all();
}

// The client sees a status and headers, then a body that breaks off before its first byte. With
// Nothing it sees the TLS session end without any reply.
FakeInjection FakeInjection::Drop()
{
    FakeInjection i;
    i.dropped = true;
    return i;
}

FakeInjection FakeInjection::Nothing()
{
    FakeInjection i;
    i.closed = true;
    return i;
}

// Loses the answer in the manner of Nothing when closed is set, else in the manner of Drop.
// afterEffect makes Handle run the SOAP handler first, so the change has happened although the
// client does not learn of it.
FakeInjection FakeInjection::AnswerLost(bool closed)
{
    FakeInjection i;
    i.dropped = !closed;
    i.closed = closed;
    i.afterEffect = true;
    return i;
}

FakeInjection FakeInjection::Raw(const QByteArray& body, int status)
{
    FakeInjection i;
    i.status = status;
    i.body = body;
    return i;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Method, path, query and headers of a page request.
FakeHttpRequest PageRequest(const httplib::Request& req, const FakeLogEntry& entry)
{
    FakeHttpRequest request;
    request.method = entry.method;
    request.path = entry.path;
    // target is the request line's undecoded text, params the decoded values: /a?x=1%202 gives the
    // raw query x=1%202 and the value "1 2" for x.
    const QString target = Q(req.target);
    const int q = target.indexOf('?');
    request.rawQuery = q >= 0 ? target.mid(q + 1) : QString();
    for (const auto& [k, v] : req.params)
        request.query.insert(Q(k), Q(v));
    request.headers = entry.headers;
    return request;
}

// A reply body from the page's source, announced whole (or, withoutLength, ended by the end of
// the connection); with cutAfter >= 0 the connection ends after that many bytes.
// With holdAfter >= 0 it stops there until release() answers true; stopped() waits a little
// and tells whether the service stops. `untilSent` is kept until the body has ended.
void SetStreamedBody(httplib::Response& res, const FakeHttpResponse& response, qint64 cutAfter,
                     bool withoutLength, qint64 holdAfter = -1, std::function<bool()> release = {},
                     std::function<bool()> stopped = {}, std::shared_ptr<const void> untilSent = {})
{
    // Copied out of the response, because the lambda below runs after Handle has returned and its
    // response is gone.
    const auto source = response.stream;
    const qint64 length = response.streamLength;
    auto piece = [source, cutAfter, length, holdAfter, release, stopped,
                  untilSent](size_t offset, size_t room, httplib::DataSink& sink) {
        // At most 256 KiB at a time and not more than is left: a body of 300000 bytes at offset
        // 262144 gets 37856.
        qint64 max =
            qMin(static_cast<qint64>(qMin<size_t>(room, 256 * 1024)), length - static_cast<qint64>(offset));
        // A piece before the hold is cut so that the next one starts exactly there: with holdAfter
        // 1000, offset 0 sends up to 1000 bytes and offset 1000 waits. release() is asked again
        // for each later piece, so once it has answered true it must go on doing so.
        if (holdAfter >= 0 && release) {
            if (static_cast<qint64>(offset) >= holdAfter) {
                while (!release()) {
                    // stopped() does the pausing, without which the loop would spin. A client that
                    // has gone also ends the wait, so the server's thread does not stay here.
                    if (stopped() || !sink.is_writable())
                        return false;
                }
            } else {
                max = qMin(max, holdAfter - static_cast<qint64>(offset));
            }
        }
        // Returning false breaks off the connection, and a client that was told the length sees a
        // body that is too short. With cutAfter 0 no byte of the body goes out.
        if (cutAfter >= 0) {
            if (static_cast<qint64>(offset) >= cutAfter)
                return false;
            max = qMin(max, cutAfter - static_cast<qint64>(offset));
        }
        QByteArray chunk;
        // An empty piece counts as a failure, because the offset would not move and the same piece
        // would be asked for again.
        if (max <= 0 || !source(static_cast<qint64>(offset), max, chunk) || chunk.isEmpty())
            return false;
        return sink.write(chunk.constData(), static_cast<size_t>(chunk.size()));
    };
    if (withoutLength) {
        // The end of the body is the end of the connection: closed once the last byte is out.
        res.set_header("Connection", "close");
        // This form of provider gets no room from httplib, so piece is given its own limit;
        // returning false is how the body ends.
        res.set_content_provider(S(response.contentType),
                                 [piece, length, holdAfter](size_t offset, httplib::DataSink& sink) {
                                     // A hold at the very end keeps the connection open after the last byte.
                                     if (static_cast<qint64>(offset) >= length && holdAfter != length)
                                         return false;
                                     return piece(offset, 256 * 1024, sink);
                                 });
        return;
    }
    // httplib announces the length and asks for pieces until that many bytes have been written.
    res.set_content_provider(static_cast<size_t>(length), S(response.contentType), piece);
}

// The body of a streaming page's request, read through httplib's content reader once.
class BodyReader : public FakeBodyReader {
  public:
    // Keeps references to httplib's objects, so it must not outlive the request it was made for.
    BodyReader(const httplib::Request& req, const httplib::ContentReader& reader) : mReq(req), mReader(reader)
    {
    }

    bool ReadParts(const std::function<bool(const FakeUploadPart& head)>& part,
                   const std::function<bool(const char* data, size_t size)>& data) override
    {
        // The content reader can be used once. A body that is not multipart is refused without
        // setting mRead, so Drain can still consume it.
        if (mRead || !mReq.is_multipart_form_data())
            return false;
        mRead = true;
        return mReader(
            [&](const httplib::MultipartFormData& head) {
                // The part's data field stays empty; its bytes come piece by piece through the
                // data callback, after this call for the head.
                return part(FakeUploadPart{Q(head.name), Q(head.filename), Q(head.content_type), {}});
            },
            data);
    }

    void Drain() override
    {
        // Unread bytes would stand before the next request on a connection that is kept open. Once
        // a read has begun this does nothing, even when a callback ended that read early.
        if (mRead)
            return;
        mRead = true;
        // httplib's reader has a separate form for multipart bodies, with one callback for the
        // heads and one for the bytes.
        if (mReq.is_multipart_form_data())
            mReader([](const httplib::MultipartFormData&) { return true; },
                    [](const char*, size_t) { return true; });
        else
            mReader([](const char*, size_t) { return true; });
    }

  private:
    const httplib::Request& mReq;
    const httplib::ContentReader& mReader;
    bool mRead = false;
};

// Counts a request from its arrival to its answer.
class AnswerCount {
  public:
    // The destructor lowers the count on every way out of the handler, exceptions included.
    // Copying is deleted because a copy would lower it once too often.
    explicit AnswerCount(std::atomic<int>& count) : mCount(count) { ++mCount; }
    ~AnswerCount() { --mCount; }
    AnswerCount(const AnswerCount&) = delete;
    AnswerCount& operator=(const AnswerCount&) = delete;

  private:
    std::atomic<int>& mCount;
};

} // namespace

struct FakeService::Impl {
    std::unique_ptr<RunCertificates> certificates;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    std::unique_ptr<QTemporaryDir> tempDir;
    QString caFile;
    QByteArray caPem;
    QString host;
    int port = 0;

    mutable std::mutex stateMutex; // registrations, injections, log
    // Recursive, so that a handler or an action run by Locked can call Locked again on the same
    // thread.
    std::recursive_mutex handlerMutex;
    // Guards stopping and nothing else, which lets a gate's stop test take it while the gate's own
    // mutex is held.
    std::mutex waitMutex;
    std::condition_variable waitCv;
    bool stopping = false;
    bool printRefusals = false;
    std::atomic<int> answering{0}; // requests received and not yet answered

    // The page has no leading slash here, while the keys of pages and streamPages have one.
    QMap<QString, QMap<QString, SoapOperation>> operations; // page -> action -> operation
    QMap<QString, FakePageHandler> pages;                   // "GET /path" -> handler
    QMap<QString, FakeStreamPageHandler> streamPages;       // "/path" -> handler (POST)
    QList<FakeInjection> injections;
    // Weak, so that the list keeps no gate alive; one that is gone by the time of Stop is skipped.
    QList<std::weak_ptr<FakeGate>> gates; // every gate a request waits at, woken on Stop
    QList<FakeLogEntry> log;
    FakeReplyStyle replyStyle;

    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleStream(const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& reader, const FakeStreamPageHandler& handler);
    QString CheckSoap(const httplib::Request& req, const QString& page, FakeSoapRequest& out,
                      QString& action) const;
    bool TakeInjection(const QString& page, const QString& action, const FakeSoapRequest* soap,
                       FakeInjection& out);
    void Wait(int ms);
    // An injection's wait: its gate, then its delay.
    void Hold(const FakeInjection& injection);
    void Append(FakeLogEntry entry)
    {
        // Any entry with an error text is printed, failed handlers and errors reported by pages
        // included. The entry is read before it is moved into the log.
        if (printRefusals && !entry.error.isEmpty())
            std::fprintf(stderr, "refused: %s\n", qPrintable(entry.error));
        std::lock_guard lock(stateMutex);
        log << std::move(entry);
    }
};

FakeService::FakeService() : d(std::make_unique<Impl>()) {}

FakeService::~FakeService()
{
    // The server's thread uses d, so it has to be joined before d goes; destroying a thread that
    // is still joinable would also end the process.
    Stop();
}

QString FakeService::Namespace()
{
    return kServiceNs;
}

QString FakeService::Escape(const QString& text)
{
    QString out = text.toHtmlEscaped(); // & < > "
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, so the & of its entity
    // is not escaped again.
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

QByteArray FakeService::ResultEnvelope(const QString& action, const QString& resultXml, const QString& prefix)
{
    // With the prefix soap the root is soap:Envelope. An empty prefix makes the envelope's
    // namespace the default one, and the Response element then sets its own default for what is
    // inside it. resultXml goes in unescaped.
    const QString p = prefix.isEmpty() ? QString() : prefix + ':';
    const QString decl = prefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + prefix;
    QString s = "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + p + "Envelope " + decl + "=\"" + kEnvelopeNs +
                "\" xmlns:xsi=\"" + kXsiNs + "\" xmlns:xsd=\"" + kXsdNs + "\"><" + p + "Body><" + action +
                "Response xmlns=\"" + kServiceNs + "\"><" + action + "Result>" + resultXml + "</" + action +
                "Result></" + action + "Response></" + p + "Body></" + p + "Envelope>";
    return s.toUtf8();
}

QByteArray FakeService::StyledEnvelope(const QString& action, const QString& resultXml,
                                       const FakeReplyStyle& style)
{
    QByteArray plain;
    // Null and empty differ: null writes a Response without any Result element, as for an
    // operation that returns nothing, while an empty string writes an empty Result.
    if (resultXml.isNull()) {
        const QString p = style.envelopePrefix.isEmpty() ? QString() : style.envelopePrefix + ':';
        const QString decl =
            style.envelopePrefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + style.envelopePrefix;
        plain = ("<?xml version=\"1.0\" encoding=\"utf-8\"?><" + p + "Envelope " + decl + "=\"" +
                 kEnvelopeNs + "\"><" + p + "Body><" + action + "Response xmlns=\"" + kServiceNs + "\" /></" +
                 p + "Body></" + p + "Envelope>")
                    .toUtf8();
    } else {
        plain = ResultEnvelope(action, resultXml, style.envelopePrefix);
    }
    // Without a style that needs it there is no parsing, and the bytes go out just as they were
    // put together.
    if (!style.indented && !style.typedValues)
        return plain;
    QDomDocument document;
    // Without the namespace flag the prefixes stay in the tag names and the declarations stay
    // attributes, as StyledWriter needs them.
    if (!document.setContent(plain))
        return plain; // a handler's broken XML goes out as it is
    return StyledWriter(action + QStringLiteral("Result"), style).Write(document).toUtf8();
}

QByteArray FakeService::FaultEnvelope(const QString& faultCode, const QString& faultString,
                                      const QString& prefix, bool withHeader)
{
    const QString p = prefix.isEmpty() ? QString() : prefix + ':';
    const QString decl = prefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + prefix;
    QString s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + p + "Envelope " + decl + "=\"" +
                kEnvelopeNs + "\" xmlns:xsi=\"" + kXsiNs + "\" xmlns:xsd=\"" + kXsdNs + "\">\r\n  ";
    // SOAP 1.1 puts the Header before the Body, so with it the Body is no longer the envelope's
    // first child element.
    if (withHeader)
        s += "<" + p + "Header><Trace xmlns=\"" + kServiceNs + "\">1</Trace></" + p + "Header>\r\n  ";
    // Code and message are escaped here, so callers pass plain text.
    s += "<" + p + "Body>\r\n    <" + p + "Fault>\r\n      <faultcode>" + Escape(faultCode) +
         "</faultcode>\r\n      <faultstring>" + Escape(faultString) +
         "</faultstring>\r\n      <detail />\r\n    </" + p + "Fault>\r\n  </" + p + "Body>\r\n</" + p +
         "Envelope>";
    return s.toUtf8();
}

bool FakeService::Start(const FakeServiceOptions& options)
{
    // Start also serves as a restart: a running server is ended first, while registrations,
    // injections and log are kept.
    Stop();
    d->host = options.host;
    d->printRefusals = options.printRefusals;
    // The certificate must name the host a client connects to, so the usual loopback names are
    // added to the configured one, without repeating it.
    QStringList names{options.host};
    for (const QString& n : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")})
        if (!names.contains(n))
            names << n;
    d->certificates = std::make_unique<RunCertificates>();
    if (!d->certificates->Generate(names))
        return false;
    d->caPem = d->certificates->CaPem();

    if (options.caFile.isEmpty()) {
        // QTemporaryDir deletes its folder when it is replaced by a later Start or when the
        // service is destroyed; the CA file in it is there until then, also after Stop.
        d->tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantorel-service-XXXXXX");
        if (!d->tempDir->isValid())
            return false;
        d->caFile = d->tempDir->filePath(QStringLiteral("ca.pem"));
    } else {
        d->caFile = options.caFile;
    }
    // QSaveFile writes beside the target and renames on commit, so another program reading the CA
    // file does not meet half of it.
    QSaveFile ca(d->caFile);
    if (!ca.open(QIODevice::WriteOnly) || ca.write(d->caPem) != d->caPem.size() || !ca.commit())
        return false;

    d->server = std::make_unique<httplib::SSLServer>(d->certificates->ServerCertificate(),
                                                     d->certificates->ServerKey());
    if (!d->server->is_valid())
        return false;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // Covers the time until Handle returns; a streamed body holds a second count of its own
        // while it is sent.
        const AnswerCount counting(d->answering);
        d->Handle(req, res);
    };
    // Small replies go out at once instead of being held back to be joined with later data.
    d->server->set_tcp_nodelay(true);
    // A client on a busy machine may pause longer than the library's 5 s between two pieces of
    // a request; the service waits as a real one would instead of taking it for a broken upload.
    d->server->set_read_timeout(60, 0);
    d->server->set_write_timeout(60, 0);
    // Copied under the lock, so the registration below works on a fixed set.
    QMap<QString, FakeStreamPageHandler> streamPages;
    {
        std::lock_guard lock(d->stateMutex);
        streamPages = d->streamPages;
    }
    for (auto it = streamPages.cbegin(); it != streamPages.cend(); ++it) {
        const FakeStreamPageHandler page = it.value();
        // httplib reads the path as a regular expression; unescaped, a dot would match any
        // character. This form of handler gets a content reader, so the body is not collected in
        // memory beforehand.
        d->server->Post(S(QRegularExpression::escape(it.key())),
                        [this, page](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
                            const AnswerCount counting(d->answering);
                            d->HandleStream(req, res, reader, page);
                        });
    }
    // One handler for all paths: Handle finds the page itself, so a request for an unknown path
    // reaches the log as well.
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Delete(".*", handler);

    const std::string host = S(options.host);
    // With port 0 the system picks a free port, which BaseUrl then reports. The port is bound
    // before the thread starts, so a failure can still be returned from here.
    if (options.port == 0) {
        d->port = d->server->bind_to_any_port(host);
        if (d->port <= 0)
            return false;
    } else {
        if (!d->server->bind_to_port(host, options.port))
            return false;
        d->port = options.port;
    }
    {
        std::lock_guard lock(d->waitMutex);
        // A previous Stop left this true. It is cleared before the first request can arrive, or
        // holds and delays would end at once.
        d->stopping = false;
    }
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // Waits for the new thread to begin serving, 400 times 5 ms or about two seconds at most, so
    // that a client can connect as soon as Start returns true.
    for (int i = 0; i < 400 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return d->server->is_running();
}

void FakeService::Stop()
{
    // Without a server there is nothing to end, so repeated calls do nothing.
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->waitMutex);
        // Set before anyone is woken: a waiter tests the flag again and would go back to sleep if
        // it were still false.
        d->stopping = true;
    }
    d->waitCv.notify_all();
    QList<std::weak_ptr<FakeGate>> gates;
    {
        std::lock_guard lock(d->stateMutex);
        // Copied, so that no gate's mutex is taken while stateMutex is held.
        gates = d->gates;
    }
    for (const std::weak_ptr<FakeGate>& g : gates)
        if (const std::shared_ptr<FakeGate> gate = g.lock())
            gate->Wake();
    d->server->stop();
    {
        std::lock_guard lock(d->stateMutex);
        d->gates.clear();
    }
    // The thread runs inside the server object, so the server may be destroyed only after the
    // join. Handlers that still waited were woken above; otherwise the join could last until their
    // wait ended.
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

bool FakeService::IsRunning() const
{
    return d->server && d->server->is_running();
}

int FakeService::Port() const
{
    return d->port;
}

QString FakeService::BaseUrl() const
{
    // A host with colons is an IPv6 literal and needs brackets in a URL, or its colons would run
    // into the port's.
    const QString host = d->host.contains(':') ? '[' + d->host + ']' : d->host;
    return QStringLiteral("https://%1:%2/").arg(host).arg(d->port);
}

QString FakeService::CaFile() const
{
    return d->caFile;
}

QByteArray FakeService::CaPem() const
{
    return d->caPem;
}

void FakeService::AddOperation(const QString& page, const QString& action, const QList<FakeParamRule>& params,
                               FakeSoapHandler handler)
{
    std::lock_guard lock(d->stateMutex);
    // A second registration of the same page and action replaces the first.
    d->operations[page][action] = SoapOperation{params, std::move(handler)};
}

void FakeService::AddPage(const QString& method, const QString& path, FakePageHandler handler)
{
    std::lock_guard lock(d->stateMutex);
    // Stored in the form Handle looks up: "get" and "info" become "GET /info".
    const QString p = path.startsWith('/') ? path : '/' + path;
    d->pages[method.toUpper() + ' ' + p] = std::move(handler);
}

void FakeService::AddStreamPage(const QString& path, FakeStreamPageHandler handler)
{
    std::lock_guard lock(d->stateMutex);
    d->streamPages[path.startsWith('/') ? path : '/' + path] = std::move(handler);
}

void FakeService::SetReplyStyle(const FakeReplyStyle& style)
{
    std::lock_guard lock(d->stateMutex);
    d->replyStyle = style;
}

void FakeService::Inject(const FakeInjection& injection)
{
    std::lock_guard lock(d->stateMutex);
    // New injections go to the end, so of two that fit a request the older one is taken first.
    d->injections << injection;
}

void FakeService::ClearInjections()
{
    std::lock_guard lock(d->stateMutex);
    d->injections.clear();
}

QList<FakeLogEntry> FakeService::Log() const
{
    std::lock_guard lock(d->stateMutex);
    return d->log;
}

int FakeService::Answering() const
{
    // Atomic, so it can be read without a lock while requests come and go.
    return d->answering;
}

QStringList FakeService::Errors() const
{
    std::lock_guard lock(d->stateMutex);
    QStringList out;
    for (const FakeLogEntry& e : d->log)
        if (!e.error.isEmpty())
            out << e.error;
    return out;
}

void FakeService::ClearLog()
{
    std::lock_guard lock(d->stateMutex);
    d->log.clear();
}

void FakeService::Locked(const std::function<void()>& action)
{
    // Keeps out the SOAP and page handlers, which Handle runs under this mutex. Handlers of stream
    // pages run without it and have to call Locked themselves when they touch shared records.
    std::lock_guard lock(d->handlerMutex);
    action();
}

// ---------------------------------------------------------------------------------------------

bool FakeService::Impl::TakeInjection(const QString& page, const QString& action, const FakeSoapRequest* soap,
                                      FakeInjection& out)
{
    std::lock_guard lock(stateMutex);
    // The first entry that fits is taken. An empty page, action or parameter name in it fits
    // everything, and the page is compared without case.
    for (int i = 0; i < injections.size(); ++i) {
        FakeInjection& inj = injections[i];
        if (!inj.page.isEmpty() && inj.page.compare(page, Qt::CaseInsensitive) != 0)
            continue;
        if (!inj.action.isEmpty() && inj.action != action)
            continue;
        // An injection with a parameter condition does not fit a request that is not for a SOAP
        // page. In a SOAP request, a missing parameter compares as empty text.
        if (!inj.paramName.isEmpty() && (!soap || soap->Text(inj.paramName) != inj.paramValue))
            continue;
        // Each request that fits uses up one skip and the search goes on, so a later entry may
        // still take this request. With skip 2, the third one that fits is hit.
        if (inj.skip > 0) {
            --inj.skip;
            continue;
        }
        out = inj;
        // With times 2, the first use leaves 1 and the second removes the entry. A count that
        // starts at 0 or below is not counted down, and the entry stays until ClearInjections. inj
        // is a reference into the list and must not be used after the removal.
        if (inj.times > 0 && --inj.times == 0)
            injections.removeAt(i);
        return true;
    }
    return false;
}

void FakeService::Impl::Hold(const FakeInjection& injection)
{
    if (injection.gate) {
        {
            // Entered before the wait so that Stop can find and wake it. If Stop has copied the
            // list already, it had set stopping before that, and Pass returns at its first test.
            std::lock_guard lock(stateMutex);
            gates << injection.gate;
        }
        injection.gate->Pass([this] {
            std::lock_guard lock(waitMutex);
            return stopping;
        });
    }
    if (injection.delayMs > 0)
        Wait(injection.delayMs);
}

void FakeService::Impl::Wait(int ms)
{
    std::unique_lock lock(waitMutex);
    // Ends early when the service stops, and at once when it is already stopping; a wake-up
    // without that does not shorten the delay.
    waitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

QString FakeService::Impl::CheckSoap(const httplib::Request& req, const QString& page, FakeSoapRequest& out,
                                     QString& action) const
{
    // An empty answer means that the request is accepted, else it is the text of the first
    // violation. out and action are filled on the way, so the log and the injections know the
    // action even of a request that is refused later.
    out.page = page;
    out.body = QByteArray::fromStdString(req.body);

    QString parseError;
    int line = 0;
    int column = 0;
    // Namespace processing is on, since the tests below rely on localName and namespaceURI.
    if (!out.document.setContent(out.body, true, &parseError, &line, &column))
        return QStringLiteral("%1: request is not well-formed XML (%2 at %3:%4)")
            .arg(page, parseError)
            .arg(line)
            .arg(column);

    const QDomElement envelope = out.document.documentElement();
    if (envelope.localName() != QLatin1String("Envelope") || envelope.namespaceURI() != kEnvelopeNs)
        return page + ": the document element is not a SOAP 1.1 Envelope";

    bool stray = false;
    const QList<QDomElement> envelopeChildren = ChildElements(envelope, &stray);
    // The count is tested first because element 0 exists only then. A SOAP Header would be a
    // second child and is refused too.
    if (envelopeChildren.size() != 1 || envelopeChildren[0].localName() != QLatin1String("Body") ||
        envelopeChildren[0].namespaceURI() != kEnvelopeNs || stray)
        return page + ": the envelope must hold exactly one SOAP Body";
    const QList<QDomElement> bodyChildren = ChildElements(envelopeChildren[0], &stray);
    if (bodyChildren.size() != 1 || stray)
        return page + ": the body must hold exactly one action element";
    const QDomElement actionElement = bodyChildren[0];
    action = actionElement.localName();
    out.action = action;

    // Namespace declarations the client puts on the envelope.
    {
        // The raw bytes are read a second time, because the namespace-aware document does not
        // offer the declarations as attributes. The loop stops at the first start element, which
        // is the envelope.
        QXmlStreamReader reader(out.body);
        while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
        }
        QMap<QString, QString> declared;
        for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
            declared.insert(ns.prefix().toString(), ns.namespaceUri().toString());
        const QList<std::pair<QString, QString>> expected{
            {"xsd", kXsdNs}, {"xsi", kXsiNs}, {"ENC", kEncNs}, {"si", kSiNs}};
        // These prefixes must be bound to exactly these names; further declarations are ignored.
        for (const auto& [prefix, uri] : expected)
            if (declared.value(prefix) != uri)
                return QStringLiteral("%1 %2: the envelope does not declare xmlns:%3=\"%4\"")
                    .arg(page, action, prefix, uri);
    }

    if (actionElement.namespaceURI() != kServiceNs)
        return QStringLiteral("%1 %2: the action element is in namespace \"%3\", not \"%4\"")
            .arg(page, action, actionElement.namespaceURI(), kServiceNs);
    // A prefixed element in the right namespace would pass the test before, but the prefix itself
    // is refused.
    if (!actionElement.prefix().isEmpty())
        return QStringLiteral("%1 %2: the action element must use the default namespace").arg(page, action);

    const auto pageIt = operations.find(page);
    if (pageIt == operations.end())
        return page + ": no such service page";
    const auto opIt = pageIt->find(action);
    if (opIt == pageIt->end())
        return QStringLiteral("%1: no operation \"%2\"").arg(page, action);

    const QString soapAction = Q(req.get_header_value("SOAPAction"));
    // The header may be absent. When sent, its value must include the double quotes around
    // namespace and action.
    if (req.has_header("SOAPAction") && soapAction != '"' + kServiceNs + action + '"')
        return QStringLiteral("%1 %2: unexpected SOAPAction %3").arg(page, action, soapAction);

    const QList<QDomElement> params = ChildElements(actionElement, &stray);
    if (stray)
        return QStringLiteral("%1 %2: text beside the parameter elements").arg(page, action);
    const QList<FakeParamRule>& descs = opIt->params;
    QStringList sent;
    for (const QDomElement& p : params)
        sent << p.localName();
    QStringList wanted;
    for (const FakeParamRule& s : descs)
        wanted << s.name;
    // Compares names, number and order at once, so a missing, extra or swapped parameter is
    // refused. The loop below relies on it when it uses one index for both lists.
    if (sent != wanted)
        return QStringLiteral("%1 %2: parameters (%3), expected (%4)")
            .arg(page, action, sent.join(", "), wanted.join(", "));

    for (int i = 0; i < params.size(); ++i) {
        const QDomElement& p = params[i];
        const FakeParamRule& desc = descs[i];
        if (p.namespaceURI() != kServiceNs || !p.prefix().isEmpty())
            return QStringLiteral("%1 %2: parameter %3 is not in the service's default namespace")
                .arg(page, action, desc.name);
        const QString type = p.attributeNS(kXsiNs, QStringLiteral("type"));
        // Asked separately because an empty type attribute reads the same as a missing one.
        const bool hasType = p.hasAttributeNS(kXsiNs, QStringLiteral("type"));
        if (desc.xsiType == FakeParamRule::Element) {
            if (hasType)
                return QStringLiteral("%1 %2: element parameter %3 must carry no xsi:type")
                    .arg(page, action, desc.name);
        } else {
            // Compared as text, so the type must be written with the prefix of the rule, such as
            // xsd:string.
            if (type != desc.xsiType)
                return QStringLiteral("%1 %2: parameter %3 has xsi:type \"%4\", expected \"%5\"")
                    .arg(page, action, desc.name, type, desc.xsiType);
            if (!ChildElements(p).isEmpty())
                return QStringLiteral("%1 %2: parameter %3 must hold text only").arg(page, action, desc.name);
        }
        FakeSoapParam param;
        param.name = p.localName();
        param.xsiType = type;
        param.text = p.text();
        param.element = p;
        out.params << param;
    }
    return {};
}

void FakeService::Impl::Handle(const httplib::Request& req, httplib::Response& res)
{
    FakeLogEntry entry;
    entry.method = Q(req.method);
    entry.path = Q(req.path);
    // HTTP header names ignore case, so they are stored in lower case and a lookup needs one
    // spelling.
    for (const auto& [k, v] : req.headers)
        entry.headers.insert(Q(k).toLower(), Q(v));
    entry.body = QByteArray::fromStdString(req.body);
    const QString page = entry.path.mid(1);

    bool isSoapPage = false;
    FakePageHandler pageHandler;
    {
        // Only looked up here; for an unknown path isSoapPage is false and pageHandler stays
        // empty, which is answered after the injections.
        std::lock_guard lock(stateMutex);
        isSoapPage = operations.contains(page);
        pageHandler = pages.value(entry.method + ' ' + entry.path);
    }

    // Fills the response and the log entry together, so the log shows what was sent.
    auto answer = [&](int status, const QByteArray& body, const QString& contentType) {
        res.status = status;
        res.set_content(body.toStdString(), S(contentType));
        entry.status = status;
        entry.reply = body;
    };

    FakeSoapRequest soap;
    QString action;
    QString soapError;
    if (isSoapPage) {
        entry.page = page;
        // An error is only noted here: an injection comes first and may delay, replace or lose
        // even the answer to a bad request.
        if (entry.method != QLatin1String("POST"))
            soapError = page + ": SOAP pages take POST only";
        else if (Q(req.get_header_value("Content-Type")) != kXmlContentType)
            soapError = QStringLiteral("%1: Content-Type \"%2\", expected \"%3\"")
                            .arg(page, Q(req.get_header_value("Content-Type")), kXmlContentType);
        else
            soapError = CheckSoap(req, page, soap, action);
        entry.action = action;
    }

    FakeInjection inj;
    // Ends the connection without the reply, as the injection says; false when it does not.
    const auto loseAnswer = [&] {
        if (inj.closed && req.ssl) {
            // Logged first: the client learns of the end at once. The TLS session ends here, and
            // the reply that follows is never written.
            entry.error = soapError;
            Append(entry);
            SSL_shutdown(const_cast<SSL*>(req.ssl));
            return true;
        }
        if (inj.dropped) {
            // A body announced and never sent: the connection ends at its first byte.
            entry.error = soapError;
            entry.status = 200;
            res.status = 200;
            res.set_content_provider(size_t(64), "text/xml; charset=utf-8",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            Append(entry);
            return true;
        }
        return false;
    };
    // Comes before the test for an unknown page, so an injection can also answer for a path that
    // nobody registered.
    if (TakeInjection(page, action, isSoapPage ? &soap : nullptr, inj)) {
        Hold(inj);
        // Losing the answer after the effect needs a request whose handler will run. For a refused
        // SOAP request or a plain page there is no such point later, so the answer is lost now.
        const bool afterEffect = inj.afterEffect && isSoapPage && soapError.isEmpty();
        if (!afterEffect && loseAnswer())
            return;
        // A status of 0 leaves the reply to the code below. Any other replaces it and the handler
        // does not run; soapError is still logged, so the replacement does not hide a bad request.
        if (inj.status != 0) {
            entry.error = soapError;
            for (auto it = inj.headers.cbegin(); it != inj.headers.cend(); ++it)
                res.set_header(S(it.key()), S(it.value()));
            answer(inj.status, inj.body, inj.contentType);
            Append(entry);
            return;
        }
    }

    if (!isSoapPage && !pageHandler) {
        entry.error = QStringLiteral("no page %1 %2").arg(entry.method, entry.path);
        answer(404, "Not found", QStringLiteral("text/plain"));
        Append(entry);
        return;
    }

    if (isSoapPage) {
        if (!soapError.isEmpty()) {
            entry.error = soapError;
            // SOAP 1.1 over HTTP sends faults with status 500.
            answer(500, FakeService::FaultEnvelope("soap:Client", soapError), kXmlContentType);
            Append(entry);
            return;
        }
        FakeSoapHandler handler;
        {
            // The handler is copied under the lock and called outside it, so it may itself use
            // functions that take stateMutex, which is not recursive.
            std::lock_guard lock(stateMutex);
            handler = operations.value(page).value(action).handler;
        }
        FakeSoapReply reply;
        try {
            // Held for the handler's call only; building and logging the reply does not keep other
            // handlers waiting.
            std::lock_guard lock(handlerMutex);
            reply = handler(soap);
        } catch (const std::exception& e) {
            // An exception becomes a Server fault for the client instead of leaving this function,
            // and the log entry records it as an error.
            reply = FakeSoapReply::Fault("soap:Server", QString::fromLocal8Bit(e.what()));
            entry.error = QStringLiteral("%1 %2: handler failed: %3").arg(page, action, e.what());
        }
        // Done, and its answer lost on the way.
        if (inj.afterEffect && loseAnswer())
            return;
        FakeReplyStyle style;
        {
            std::lock_guard lock(stateMutex);
            style = replyStyle;
        }
        switch (reply.kind) {
        case FakeSoapReply::Kind::Result:
            // StyledEnvelope reads null as no Result element, so a result whose text is null is
            // made empty first; only a Void reply passes null on.
            answer(200,
                   FakeService::StyledEnvelope(
                       action, reply.resultXml.isNull() ? QString("") : reply.resultXml, style),
                   kXmlContentType);
            break;
        case FakeSoapReply::Kind::Void:
            answer(200, FakeService::StyledEnvelope(action, QString(), style), kXmlContentType);
            break;
        case FakeSoapReply::Kind::Fault:
            answer(500, FakeService::FaultEnvelope(reply.faultCode, reply.faultString), kXmlContentType);
            break;
        }
        Append(entry);
        return;
    }

    FakeHttpRequest request = PageRequest(req, entry);
    request.body = entry.body;
    // httplib takes a multipart body apart before calling this handler, so its fields and files
    // are found here and not in the body.
    for (const auto& [k, f] : req.files)
        request.parts << FakeUploadPart{Q(f.name), Q(f.filename), Q(f.content_type),
                                        QByteArray::fromStdString(f.content)};
    FakeHttpResponse response;
    try {
        // The same mutex as for SOAP handlers, so pages and operations can share records without
        // locks of their own.
        std::lock_guard lock(handlerMutex);
        response = pageHandler(request);
    } catch (const std::exception& e) {
        entry.error = QStringLiteral("%1 %2: handler failed: %3").arg(entry.method, entry.path, e.what());
        response.status = 500;
        response.body = "Internal error";
    }
    if (entry.error.isEmpty() && !response.error.isEmpty())
        entry.error = QStringLiteral("%1 %2: %3").arg(entry.method, entry.path, response.error);
    for (auto it = response.headers.cbegin(); it != response.headers.cend(); ++it)
        res.set_header(S(it.key()), S(it.value()));
    // A source with a negative length is not streamed; the reply then uses the response's body.
    if (response.stream && response.streamLength >= 0) {
        res.status = response.status;
        entry.status = response.status;
        // The body goes out after this handler has returned: the request is answered once its
        // last byte is out (or the body has broken off).
        const auto sending = std::make_shared<AnswerCount>(answering);
        SetStreamedBody(
            res, response, inj.cutAfter, inj.withoutLength, inj.holdAfter, inj.release,
            [this] {
                // Ten milliseconds between two looks at release(), cut short when Stop wakes the
                // waiters. Wait has let go of waitMutex by the time it is locked again below.
                Wait(10);
                std::lock_guard lock(waitMutex);
                return stopping;
            },
            sending);
        // Logged before the body is sent and without its bytes, so the entry does not tell whether
        // the client received all of it.
        Append(entry);
        return;
    }
    answer(response.status, response.body, response.contentType);
    Append(entry);
}

void FakeService::Impl::HandleStream(const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader,
                                     const FakeStreamPageHandler& handler)
{
    // The entry gets no body, as an upload is not held in memory. The handler runs without
    // handlerMutex, so a long upload does not block the other pages.
    FakeLogEntry entry;
    entry.method = Q(req.method);
    entry.path = Q(req.path);
    for (const auto& [k, v] : req.headers)
        entry.headers.insert(Q(k).toLower(), Q(v));
    const QString page = entry.path.mid(1);
    auto answer = [&](int status, const QByteArray& body, const QString& contentType) {
        res.status = status;
        res.set_content(body.toStdString(), S(contentType));
        entry.status = status;
        entry.reply = body;
    };

    BodyReader body(req, reader);
    FakeInjection inj;
    // There is no action or SOAP content to compare, so an injection that names an action or a
    // parameter does not fit here.
    if (TakeInjection(page, QString(), nullptr, inj)) {
        Hold(inj);
        if (inj.status != 0) {
            // The upload is read to its end before the answer, so the client can finish sending
            // and then read the reply.
            body.Drain();
            for (auto it = inj.headers.cbegin(); it != inj.headers.cend(); ++it)
                res.set_header(S(it.key()), S(it.value()));
            answer(inj.status, inj.body, inj.contentType);
            Append(entry);
            return;
        }
    }

    FakeHttpRequest request = PageRequest(req, entry);
    FakeHttpResponse response;
    try {
        response = handler(request, body);
    } catch (const std::exception& e) {
        response = FakeHttpResponse();
        response.status = 500;
        response.body = "Internal error";
        entry.error = QStringLiteral("%1 %2: handler failed: %3").arg(entry.method, entry.path, e.what());
    }
    if (entry.error.isEmpty() && !response.error.isEmpty())
        entry.error = QStringLiteral("%1 %2: %3").arg(entry.method, entry.path, response.error);
    // Takes in what the handler left unread, for instance when it refused the upload early; after
    // a read by the handler it does nothing.
    body.Drain();
    for (auto it = response.headers.cbegin(); it != response.headers.cend(); ++it)
        res.set_header(S(it.key()), S(it.value()));
    answer(response.status, response.body, response.contentType);
    Append(entry);
}
