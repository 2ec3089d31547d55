#pragma once

#include <QString>
#include <QtGlobal>

// How one service call ended, carried from the call to the window that tells the user. The
// kind decides the words (FailureMessage); the rest names what the words speak of.
struct CallOutcome {
    enum class Kind {
        Done,       // the service answered as asked
        NotReached, // no connection, a time-out, a certificate, a proxy: no answer came
        Unreadable, // something answered, but nothing that reads as the service's answer
        Error,      // answered with an error: a SOAP fault, or an HTTP error page of the service or a gateway
        Refused, // the service's own "no" (a wrong name or password), or a request that could not be written
    };

    Kind kind = Kind::Done;
    qint64 curlCode = 0;   // the transfer's libcurl result
    qint64 httpStatus = 0; // the final HTTP status, 0 when none came
    QString address;       // the service address called ("https://host:port/")
    QString proxy;         // "host:port" of the proxy the call went through; empty when it went direct
    QString fault;         // the service's own fault text, for an Error that is a SOAP fault
    bool unsent = false;   // Refused because the request could not be written: nothing went out
    // Refused and unsent because it was held back: the program ends, or the record of open changes
    // could not keep the call first. What it was to do is still owed.
    enum class HeldBack {
        No,
        ProgramEnds,
        RecordBusy,          // another program on the profile holds the record
        RecordNotWritable,   // the record cannot be written
        RecordNotReadable,   // the record cannot be read
        OtherProgramSettles, // another program on the profile settles the order's last change now
    };
    HeldBack heldBack = HeldBack::No;
    QString heldBackDetail; // the record's file and why it cannot be written

    // libcurl results (and the proxy's status) that the words tell apart.
    static constexpr qint64 kCouldntResolveProxy = 5;
    static constexpr qint64 kCouldntResolveHost = 6;
    static constexpr qint64 kCouldntConnect = 7;
    static constexpr qint64 kPartialFile = 18;
    static constexpr qint64 kOperationTimedOut = 28;
    static constexpr qint64 kGotNothing = 52;
    static constexpr qint64 kSendError = 55;
    static constexpr qint64 kRecvError = 56;
    static constexpr qint64 kPeerFailedVerification = 60;
    static constexpr qint64 kProxyHandshake = 97;
    static constexpr qint64 kProxyAuthenticationRequired = 407;

    bool Failed() const { return kind != Kind::Done; }

    // The connection that failed was the proxy's: the service host behind it was never tried.
    bool ProxyDown() const
    {
        return !proxy.isEmpty() && (curlCode == kCouldntResolveProxy || curlCode == kCouldntConnect ||
                                    curlCode == kProxyHandshake);
    }

    // The request went out and may have been carried out though no answer told so: the
    // connection broke off or timed out after the request was on its way, or something answered
    // that cannot be read. A call that never reached the service (no connection, the proxy, the
    // certificate) or was answered with an error is not.
    bool MayHaveArrived() const
    {
        if (kind == Kind::Unreadable)
            return true;
        if (kind != Kind::NotReached || ProxyDown() || httpStatus == kProxyAuthenticationRequired)
            return false;
        switch (curlCode) {
        case kPartialFile:
        case kGotNothing:
        case kSendError:
        case kRecvError:
        case kOperationTimedOut:
            return true;
        default:
            return false;
        }
    }

    static CallOutcome HeldBackBy(HeldBack why, const QString& detail = {})
    {
        CallOutcome outcome;
        outcome.kind = Kind::Refused;
        outcome.unsent = true;
        outcome.heldBack = why;
        outcome.heldBackDetail = detail;
        return outcome;
    }

    static CallOutcome Refusal()
    {
        CallOutcome outcome;
        outcome.kind = Kind::Refused;
        return outcome;
    }
};
