#pragma once

// The local service: the service's side of the protocol, in memory, over HTTPS on a loopback
// port with a CA made for this run. Tests start it in process; vantorel-fakeservice runs it
// with sample data.
//
// It is strict on purpose: a request whose page, action, namespace, parameter names, parameter
// order or xsi:type differ from the registration is answered with an error (HTTP 500 and a SOAP
// fault, or 404 for an unknown URL) and the reason is kept in Errors(), so that a client fault
// shows up in the test instead of being hidden.
//
// Registering an operation (in your own file, e.g. FakeOrderService.cpp):
//
//   void RegisterOrderService(FakeService& service, FakeData& data)
//   {
//       service.AddOperation("OrderServices.asmx", "GetOrderByID",
//                            {{"orderID", "xsd:string"}},
//                            [&data](const FakeSoapRequest& request) {
//                                const QString id = request.Text("orderID");
//                                return FakeSoapReply::Xml(data.OrderPropertiesXml(id));
//                            });
//       service.AddOperation("OrderServices.asmx", "CreateOrder",
//                            {{"order", FakeParamRule::Element}, {"baseOrder", "xsd:bool"}},
//                            [&data](const FakeSoapRequest& request) {
//                                const QDomElement order = request.Element("order");
//                                return FakeSoapReply::Text(QString::number(data.Create(order)));
//                            });
//       service.AddOperation("OrderServices.asmx", "UpdateOrder", {...},
//                            [&data](const FakeSoapRequest& request) {
//                                if (!data.Knows(request.Text("propertyName")))
//                                    return FakeSoapReply::Fault("soap:Client", "unknown property");
//                                ...
//                                return FakeSoapReply::Void();
//                            });
//   }
//
// Handlers run on the service's own threads, one at a time (the service holds one lock around
// every handler), so data shared only between handlers needs no lock of its own. A test that
// reads or changes that data while the service runs wraps the access in service.Locked(...).
// Handlers may throw: the request is then answered with HTTP 500 and the message is logged.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One parameter element as the client sent it.
struct FakeSoapParam {
    QString name;        // local name of the element
    QString xsiType;     // value of its xsi:type attribute, empty when it has none
    QString text;        // its text content (character references resolved)
    QDomElement element; // the element itself (object parameters: one child per property)
};

// One SOAP request after the envelope was checked.
struct FakeSoapRequest {
    QString page;   // "OrderServices.asmx"
    QString action; // "GetOrderByID"
    QList<FakeSoapParam> params;
    QByteArray body; // the whole request text as received
    QDomDocument document;

    bool Has(const QString& name) const;
    QString Text(const QString& name) const;        // "" when absent
    int Int(const QString& name) const;             // 0 when absent or not a number
    bool Bool(const QString& name) const;           // true for "true"
    QDomElement Element(const QString& name) const; // null element when absent
};

// What an operation answers.
struct FakeSoapReply {
    enum class Kind { Result, Void, Fault };
    Kind kind = Kind::Void;
    QString resultXml; // content of <ActionResult>, already XML
    QString faultCode;
    QString faultString;

    static FakeSoapReply Text(const QString& text);    // plain text, escaped for the result element
    static FakeSoapReply Xml(const QString& innerXml); // inner XML of the result element as is
    static FakeSoapReply Void();                       // <ActionResponse/> without a result element
    static FakeSoapReply Fault(const QString& code, const QString& message);
};

// One expected parameter of an operation, in order. xsiType "xsd:string", "xsd:int" or
// "xsd:bool" for plain values; FakeParamRule::Element for an object or list element, which
// must carry no xsi:type.
struct FakeParamRule {
    static inline const QString Element = QStringLiteral("<element>");
    QString name;
    QString xsiType;
};

using FakeSoapHandler = std::function<FakeSoapReply(const FakeSoapRequest&)>;

// A plain HTTP page (upload page, download page, update feed, installer).
struct FakeUploadPart {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
};

struct FakeHttpRequest {
    QString method;                 // "GET", "POST"
    QString path;                   // "/FileDownload.aspx" (without the query)
    QString rawQuery;               // the query text as sent, without "?"
    QMap<QString, QString> query;   // decoded query values
    QMap<QString, QString> headers; // header names in lower case
    QByteArray body;                // raw body
    QList<FakeUploadPart> parts;    // multipart form parts
};

struct FakeHttpResponse {
    int status = 200;
    QString contentType = QStringLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QMap<QString, QString> headers;
    QString error; // why the strict checks refused the request; kept in the log's errors
    // A body too large to hold (a download): its announced length, and a source that puts up
    // to `max` bytes from `offset` into `chunk`; false ends the connection early. Used
    // instead of `body` when set; runs after the handler, outside the handler lock.
    qint64 streamLength = -1;
    std::function<bool(qint64 offset, qint64 max, QByteArray& chunk)> stream;
};

using FakePageHandler = std::function<FakeHttpResponse(const FakeHttpRequest&)>;

// The body of a request to a streaming page, read piece by piece (a large upload).
class FakeBodyReader {
  public:
    virtual ~FakeBodyReader() = default;
    // Reads a multipart form: `part` when a part begins (its content empty), `data` with the
    // part's bytes in pieces. False when the body is no multipart form, a callback answered
    // false or the connection failed.
    virtual bool ReadParts(const std::function<bool(const FakeUploadPart& head)>& part,
                           const std::function<bool(const char* data, size_t size)>& data) = 0;
    // Reads and drops the rest of the body.
    virtual void Drain() = 0;
};

// A streaming page runs without the handler lock (take it with FakeService::Locked for the
// shared data) and reads its body through the reader; `request.body` stays empty.
using FakeStreamPageHandler =
    std::function<FakeHttpResponse(const FakeHttpRequest& request, FakeBodyReader& body)>;

// Holds requests until the test opens it: a call that must still run while a test acts on the
// program, however slow the machine. Put it into an injection (FakeInjection::Hold); the test
// waits until the call has arrived (Arrived), acts, then opens the gate. A stopping service
// lets every held request go.
class FakeGate {
  public:
    // Requests that reached the gate so far (held now or let through).
    int Arrived() const;
    // Requests waiting at it now.
    int Held() const;
    // Lets every held request and each one after it through.
    void Open();
    bool IsOpen() const;

    // The service's side: counts the request and waits until the gate opens or `stop` says so.
    void Pass(const std::function<bool()>& stop);
    void Wake(); // `stop` may have changed

  private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    int mArrived = 0;
    int mHeld = 0;
    bool mOpen = false;
};

// A reply the test forces on matching requests instead of the normal answer.
struct FakeInjection {
    QString page;   // "OrderServices.asmx" or a page path without "/"; empty: every request
    QString action; // SOAP action; empty: every action
    int times = -1; // matching requests it applies to; -1 until cleared
    int skip = 0;   // matching requests that get their normal answer first (a sequence cut off later)
    // With a name: only SOAP requests whose parameter of that name holds paramValue
    // ("propertyName" "Sighted": one field of UpdateOrder).
    QString paramName;
    QString paramValue;
    int delayMs = 0; // wait this long first (the normal answer follows when nothing else is set)
    std::shared_ptr<FakeGate> gate; // wait there until the test opens it
    int status = 0;                 // HTTP status to answer; 0 keeps the normal answer
    QByteArray body;                // body sent with that status
    QString contentType = QStringLiteral("text/xml; charset=utf-8");
    QMap<QString, QString> headers; // extra headers (Location, ...)
    // With status 0: a streamed reply (a download) breaks off after this many bytes, short of
    // its announced length.
    qint64 cutAfter = -1;
    // With status 0: a streamed reply goes without its length; the end of the connection ends
    // the body (with cutAfter, early).
    bool withoutLength = false;
    // With status 0: a streamed reply stops after this many bytes and goes on only once
    // `release` answers true (asked every few milliseconds; the service's stop or a client that
    // has gone ends the wait): a download the test holds in the middle. Without its length and
    // held at its length, every byte is out and the end of the body waits.
    qint64 holdAfter = -1;
    std::function<bool()> release;
    // The connection ends after the reply's head, before any of its body: a connection that
    // dropped while the answer was on its way.
    bool dropped = false;
    // The connection is closed before any of the reply: no answer at all (libcurl's "got
    // nothing", 52).
    bool closed = false;
    // With dropped or closed, on a SOAP page: the operation runs first, so that the service
    // holds what the call asked for, and only its answer is lost.
    bool afterEffect = false;

    // A fault envelope; prefix is the envelope's prefix ("soap", "s", "SOAP-ENV", ...).
    static FakeInjection Fault(const QString& faultString, const QString& faultCode = "soap:Server",
                               const QString& prefix = "soap", int status = 200, bool withHeader = false);
    // Text that is no well-formed XML (it does hold the envelope's name).
    static FakeInjection Malformed(int status = 200);
    static FakeInjection HttpError(int status);
    // A move of the service: status 301 or 302 with the given Location.
    static FakeInjection Redirect(const QString& location, int status = 301);
    // The normal answer, after a wait.
    static FakeInjection Delay(int ms);
    // A ready body with status 200.
    static FakeInjection Raw(const QByteArray& body, int status = 200);
    // The normal answer, once the gate is open.
    static FakeInjection Hold(std::shared_ptr<FakeGate> gate);
    // No answer: the connection drops.
    static FakeInjection Drop();
    // No answer at all: the connection is closed before the reply's first byte.
    static FakeInjection Nothing();
    // The operation is carried out, then the connection drops (or, with closed, is closed
    // with no answer at all): a change the service made whose answer never came.
    static FakeInjection AnswerLost(bool closed = false);
};

struct FakeLogEntry {
    QString method;
    QString path;                   // without the query
    QString page;                   // SOAP page for SOAP requests
    QString action;                 // SOAP action, empty for pages or when the envelope could not be read
    QMap<QString, QString> headers; // lower-case names
    QByteArray body;
    int status = 0;
    QByteArray reply; // the body the service answered with
    QString error;    // why the strict checks refused the request; empty when accepted
};

// How the service writes its normal replies, so that the client meets more than one shape of
// reply, as other SOAP stacks send them.
struct FakeReplyStyle {
    QString envelopePrefix = QStringLiteral("soap"); // "s", "SOAP-ENV", "" (default namespace), ...
    bool indented = false;    // a line break and two blanks per level before every element
    bool typedValues = false; // the result's values carry xsi:type="xsd:string", empty ones xsi:nil="true",
                              // with the xsi prefix declared on the envelope only
};

struct FakeServiceOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;               // 0: any free port
    QString caFile;             // where to write the run's CA certificate (PEM); empty: a private temp folder
    bool printRefusals = false; // also write every refused request's reason to stderr
};

class FakeService {
  public:
    FakeService();
    ~FakeService(); // stops the service
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // The namespace of every service operation.
    static QString Namespace(); // "http://OrvenwaldServices/"
    // Envelope helpers for tests and handlers.
    static QString Escape(const QString& text);
    static QByteArray ResultEnvelope(const QString& action, const QString& resultXml,
                                     const QString& prefix = "soap");
    // A result reply (resultXml null: a reply without a result element) in that style.
    static QByteArray StyledEnvelope(const QString& action, const QString& resultXml,
                                     const FakeReplyStyle& style);
    static QByteArray FaultEnvelope(const QString& faultCode, const QString& faultString,
                                    const QString& prefix = "soap", bool withHeader = false);

    // Makes the CA and the server certificate, binds and serves on a thread of its own.
    bool Start(const FakeServiceOptions& options = {});
    void Stop();
    bool IsRunning() const;

    int Port() const;
    QString BaseUrl() const; // "https://127.0.0.1:<port>/"
    QString CaFile() const;  // the run's CA certificate (PEM)
    QByteArray CaPem() const;

    // Registration; call before or after Start.
    void AddOperation(const QString& page, const QString& action, const QList<FakeParamRule>& params,
                      FakeSoapHandler handler);
    void AddPage(const QString& method, const QString& path, FakePageHandler handler);
    // A POST page that reads its body as a stream; call before Start.
    void AddStreamPage(const QString& path, FakeStreamPageHandler handler);

    // The shape of the normal replies from now on.
    void SetReplyStyle(const FakeReplyStyle& style);

    // Forced replies.
    void Inject(const FakeInjection& injection);
    void ClearInjections();

    // What arrived, in order.
    QList<FakeLogEntry> Log() const;
    QStringList Errors() const; // reasons of refused requests
    // Requests that arrived and are not answered yet; a streamed body (a download) counts until
    // its last byte is out or it has broken off.
    int Answering() const;
    void ClearLog();
    // Test access to data the handlers share, under the handler lock.
    void Locked(const std::function<void()>& action);

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
