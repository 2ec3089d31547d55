// vantorel-fakeservice: the local service with sample data, for running the client on one
// machine. Writes the settings that point the client at it into DIR/env and runs until killed.

#include "fakeservice/FakeLocalService.h"
#include "fakeservice/FakeUpdateService.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {

QString ShellQuoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString RandomPassword()
{
    static const char chars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 12; ++i)
        out += QLatin1Char(chars[QRandomGenerator::system()->bounded(int(sizeof chars) - 1)]);
    return out;
}

void Print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--state"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: vantorel-fakeservice --state DIR [--offer-update] [--indented] "
                             "[--typed-values] [--envelope-prefix PREFIX]\n");
        return 2;
    }
    // Replies shaped as other SOAP stacks send them.
    FakeReplyStyle style;
    style.indented = args.contains(QStringLiteral("--indented"));
    style.typedValues = args.contains(QStringLiteral("--typed-values"));
    const qsizetype prefixAt = args.indexOf(QStringLiteral("--envelope-prefix"));
    if (prefixAt >= 0 && prefixAt + 1 < args.size())
        style.envelopePrefix = args[prefixAt + 1];
    const QDir state(args[at + 1]);
    if (!QDir().mkpath(state.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(state.absolutePath()));
        return 1;
    }

    const QString password = RandomPassword();
    FakeData data = FakeData::Sample(password);
    // The version service names the running version as the current one; asked for an update, it
    // names the feed's newer version, so the client checks for updates at every start and offers
    // it once the login has ended.
    if (args.contains(QStringLiteral("--offer-update")))
        data.currentVersion = QString::fromLatin1(FakeUpdateService::NewVersion);
    FakeLocalService local(std::move(data));
    FakeServiceOptions options;
    options.caFile = state.absoluteFilePath(QStringLiteral("ca.pem"));
    local.Service().SetReplyStyle(style);
    if (!local.Start(options)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }

    QString base = local.BaseUrl();
    QString update = base;
    update.chop(1);
    QSaveFile env(state.absoluteFilePath(QStringLiteral("env")));
    if (!env.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(env.fileName()));
        return 1;
    }
    env.write(QStringLiteral("VANTOREL_SERVICE_URL=%1\nVANTOREL_UPDATE_URL=%2\nVANTOREL_CA_FILE=%3\n")
                  .arg(ShellQuoted(base), ShellQuoted(update), ShellQuoted(local.CaFile()))
                  .toUtf8());
    if (!env.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(env.fileName()));
        return 1;
    }

    QString accounts;
    for (const FakeAccount& a : local.Data().accounts)
        accounts += QStringLiteral("  %1\n").arg(a.uid);
    Print(QStringLiteral("Local service at %1\n"
                         "Log in with user name: bergmann   password: %2\n"
                         "(the same password works for the other sample users:\n%3)\n")
              .arg(base, password, accounts));

    // Shows each mail the service was asked to send.
    qsizetype shown = 0;
    QTimer mailWatch;
    QObject::connect(&mailWatch, &QTimer::timeout, [&] {
        QList<FakeMail> fresh;
        local.WithData([&](FakeData& d) {
            fresh = d.mails.mid(shown);
            shown = d.mails.size();
        });
        for (const FakeMail& m : fresh) {
            QString body = m.body;
            body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            Print(QStringLiteral(
                      "---- mail ----\nFrom: %1\nTo: %2\nSeller: %3\nSubject: %4\n\n%5\n--------------\n")
                      .arg(m.fromAddress, m.toAddress, m.sallerGuid, m.subject, body));
        }
    });
    mailWatch.start(500);
    return app.exec();
}
