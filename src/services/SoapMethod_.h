#pragma once

#include "model/ModelTypes.h"
#include "services/CurlEasy.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

// One parameter of a SOAP call: a plain value (name, xsi:type, text) or a ready element.
class SoapParameter {
  public:
    QString name;
    QString value;
    QString XsiType;
    QDomElement xmlValue; // copied into the request when IsArray or IsObject
    bool IsArray = false;
    bool IsObject = false;
};

// One SOAP 1.1 call to one service page over HTTPS.
//
//   SoapMethod_ call(WebServices::WebServiceBaseURL() + "UserServices.asmx", nullptr);
//   call.Parameter("uid", name);
//   call.Parameter("pwd", password);
//   if (call.Invoke("Login")) id = call.Result();
//
// A call object serves one call. Invoke blocks but keeps the GUI alive. It follows no
// redirect through libcurl: a 301 or 302 to an https address moves the call and the service
// base URL there (at most 3 times; the base URL moves once the moved call succeeded). Failures never throw:
// Invoke answers False and keeps an error text and code.
class SoapMethod_ : public CurlEasy {
  public:
    static constexpr int kMaxRedirects = 3;

    SoapMethod_(const QString& serviceURL, QObject* releaseForm = nullptr);
    ~SoapMethod_() override;

    // The final HTTP status of the last transfer: 407 when a proxy refused the tunnel,
    // otherwise the server's status (0 when no answer came).
    virtual long GetInfoResponseCode();
    // Progress of the transfer. The transfer layer already keeps the GUI alive between
    // its wait slices; answering True would stop the transfer, which a SOAP call never does.
    virtual bool Event_Progress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded,
                                double percent);
    virtual bool Invoke(const QString& action);
    virtual void Parameter(const QString& name, const QList<AbstractObjectPtr>& list,
                           const QString& itemName);
    virtual void Parameter(const QString& name, const AbstractObjectPtr& entity);
    virtual void Parameter(const QString& name, bool value);
    virtual void Parameter(const QString& name, int value);
    virtual void Parameter(const QString& name, const QStringList& items);
    virtual void Parameter(const QString& name, const QString& value);
    virtual void Parameter(const QString& name, const QDomElement& node);
    // Keeps a string literal from turning into the Boolean form.
    void Parameter(const QString& name, const char* value) { Parameter(name, QString::fromUtf8(value)); }
    // The content of the reply element named after the action with "Result" appended: its
    // one text, else the XML of its children.
    virtual QString Result();
    // That element itself, read from the reply with its namespaces (a handle keeps the element
    // and what is inside it); a null element when the call failed or the reply has none. The
    // readers of entities use it.
    QDomElement ResultElement() const;
    // The text form of a result element, as Result gives it.
    static QString ResultText(const QDomElement& result);
    // Asks the next calls to read the result's child elements whose local name equals
    // itemName (ignoring case; every child when empty) as entities straight from the reply
    // text, without a document: a list of ten thousand orders reads several times faster so.
    // Replies the token reader cannot read exactly as the document would (a fault, a document
    // type declaration, an entity class that does not read plainly) are read as before.
    void ReadItems(const QString& itemName);
    // Whether the last call read its items so, and those entities (the result element is then
    // null).
    bool ItemsRead() const { return mItemsRead; }
    const QList<AbstractObjectPtr>& Items() const { return mItems; }
    // Whether a move of this call (301, 302) moves the service base URL; calls to pages that
    // are not the service's own (the version service on the update host) set False.
    void SetMovesServiceBase(bool value) { mMovesServiceBase = value; }

    // The request text for the action and the parameters added so far; the empty text when a
    // parameter holds a character that XML cannot carry (the call then fails unsent).
    QString CreateSoap(const QString& action);
    // The redirect target of the last transfer (libcurl's, resolved against the request).
    QString GetLocationFromHeaderData();
    // "https://host[:port]/" of the current page URL; empty when it has none.
    QString GetBaseServiceURL();

    // Whether the last Invoke got the service's own answer, a SOAP envelope (a fault with an
    // HTTP error status included); false when the request failed on the way or something else
    // answered it (a proxy, a gateway).
    bool ServiceAnswered() const { return mServiceAnswered; }
    // Whether the last Invoke failed before anything was sent, because a parameter holds a
    // character that a request cannot carry: no network failure, and no retry can succeed.
    bool Unsent() const { return mUnsent; }
    // Unsent because the program's end had been asked: nothing left for the service.
    bool HeldBackByTheEnd() const { return mHeldBackByTheEnd; }
    // The service's fault text when the last Invoke was answered with a SOAP fault (any HTTP
    // status); null otherwise.
    QString Fault() const { return mFault; }

    QString ErrorMessage() const { return mErrorMessage; }
    int ErrorCode() const { return mErrorCode; }
    int LastPerformResult() const { return mLastPerformResult; }
    void SetLastPerformResult(int value) { mLastPerformResult = value; }

    QString WebserviceUrl() const { return mWebserviceUrl; }
    const QList<SoapParameter>& SoapParameters() const { return mSoapParameters; }

  protected:
    bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded) override;

  private:
    bool InvokeStep(const QString& action, int redirects, const QElapsedTimer& clock);
    bool Fail(const QString& message);
    void ReadReply();
    bool ReadReplyItems();
    void AddElementParameter(const QString& name, const QDomElement& element, bool isObject);

    QString mWebserviceUrl;
    QPointer<QObject> mReleaseForm;
    QList<SoapParameter> mSoapParameters;
    QDomDocument mParameterDocument; // owns the ready elements of the parameters
    QString mActionName;
    bool mError = false;
    int mErrorCode = 0;
    QString mErrorMessage;
    int mLastPerformResult = 0;
    bool mMovesServiceBase = true;
    bool mHasSoapResult = false; // a well-formed envelope came with status 200
    bool mServiceAnswered = false;
    bool mUnsent = false;
    bool mHeldBackByTheEnd = false;
    QString mFault;
    QDomElement mResultElement;
    std::optional<QString> mItemName; // set by ReadItems
    bool mItemsRead = false;
    QList<AbstractObjectPtr> mItems;
};
