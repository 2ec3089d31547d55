#pragma once

// The ways a service call can end without its answer, as the failure tables of the main window
// make the local service answer, and the words that name each cause in German (the language of
// the sample's user bergmann), written out as the user reads them.

#include "fakeservice/FakeService.h"

#include <QString>

enum class CallFailure { NoService, Dropped, Nothing, Gateway503, NotSoap, Fault200, Fault500 };

struct CallFailureWay {
    const char* what;
    CallFailure answer;
};

// Every way, in the tables' order.
inline constexpr CallFailureWay kCallFailureWays[] = {
    {"no service", CallFailure::NoService},
    {"a dropped connection", CallFailure::Dropped},
    {"a connection closed with no answer", CallFailure::Nothing},
    {"a gateway's 503", CallFailure::Gateway503},
    {"a page that is not SOAP", CallFailure::NotSoap},
    {"a fault with HTTP 200", CallFailure::Fault200},
    {"a fault with HTTP 500", CallFailure::Fault500},
};

inline bool IsFault(CallFailure answer)
{
    return answer == CallFailure::Fault200 || answer == CallFailure::Fault500;
}

// The local service's answer; none for NoService (nothing listens at the address then).
inline FakeInjection InjectionOf(CallFailure answer)
{
    FakeInjection i;
    switch (answer) {
    case CallFailure::NoService:
        break;
    case CallFailure::Dropped:
        i = FakeInjection::Drop();
        break;
    case CallFailure::Nothing:
        i = FakeInjection::Nothing();
        break;
    case CallFailure::Gateway503:
        i = FakeInjection::HttpError(503);
        break;
    case CallFailure::NotSoap:
        i = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
        i.contentType = QStringLiteral("text/html");
        break;
    case CallFailure::Fault200:
        i = FakeInjection::Fault(QStringLiteral("refused"));
        break;
    case CallFailure::Fault500:
        i = FakeInjection::Fault(QStringLiteral("Server was unable to process request."), "soap:Server",
                                 "soap", 500);
        break;
    }
    return i;
}

// The words that name the cause; closedPort is where no service listens.
inline QString CauseOf(CallFailure answer, int closedPort)
{
    switch (answer) {
    case CallFailure::NoService:
        return QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:%1/'").arg(closedPort);
    case CallFailure::Dropped:
    case CallFailure::Nothing:
        return QStringLiteral(
            "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.");
    case CallFailure::Gateway503:
        return QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).");
    case CallFailure::NotSoap:
        return QStringLiteral(
            "Fehler: Die Antwort von '127.0.0.1' konnte nicht gelesen werden. Bitte versuchen "
            "Sie es später erneut; wenn es wieder geschieht, wenden Sie sich bitte an Ihren "
            "Netzwerkadministrator.");
    case CallFailure::Fault200:
        return QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused");
    case CallFailure::Fault500:
        return QStringLiteral(
            "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: Server was "
            "unable to process request.");
    }
    return {};
}
