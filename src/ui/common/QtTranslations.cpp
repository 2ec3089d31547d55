/*
 * Keeps one set of Qt translators installed for one language. Follow() replaces the set when the
 * language changes, and a single connection calls it again on each change of the base customer.
 * State is shared by all functions here, with no lock.
 */
#include "ui/common/QtTranslations.h"

#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "texts/TextLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

namespace QtTranslations {

namespace {

struct TranslationState {
    QString language;
    // Owns the translators; Qt keeps only plain pointers to them.
    std::vector<std::unique_ptr<QTranslator>> installed;
    QMetaObject::Connection following;
};

TranslationState& Current()
{
    static TranslationState state;
    return state;
}

void RemoveAll()
{
    // Taken out of the application first, then deleted by clear().
    for (const auto& translator : Current().installed)
        QCoreApplication::removeTranslator(translator.get());
    Current().installed.clear();
}

// Installs a translator; the one installed last is asked first.
void Install(std::unique_ptr<QTranslator> translator)
{
    QCoreApplication::installTranslator(translator.get());
    Current().installed.push_back(std::move(translator));
}

} // namespace

void Follow(const QString& languageID)
{
    if (languageID == Current().language)
        return;
    RemoveAll();
    // Noted before loading, so a language without translations is not tried again at each call.
    Current().language = languageID;
    // QLocale takes the name with an underscore: "de-DE" becomes "de_DE".
    const QLocale locale(QString(languageID).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (languageID.isEmpty() || locale.language() == QLocale::English)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The European Portuguese file is older and lacks some of Qt's texts; the Brazilian one
    // fills them in beneath it.
    if (locale.language() == QLocale::Portuguese) {
        auto fallback = std::make_unique<QTranslator>();
        if (fallback->load(QStringLiteral("qtbase_pt_BR"), folder))
            Install(std::move(fallback));
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder))
        Install(std::move(translator));
}

void FollowTextLanguage()
{
    Follow(TextLanguage::Current());
    // A second call must not connect again, or each change would run Follow() twice.
    if (Current().following)
        return;
    Current().following = QObject::connect(Globals::Customers(), &Customers::BaseCustomerChanged,
                                           Globals::Customers(), [] { Follow(TextLanguage::Current()); });
}

void Stop()
{
    QObject::disconnect(Current().following);
    Current().following = {};
    RemoveAll();
    // Cleared too, or a later Follow() with the same language would return early and load nothing.
    Current().language.clear();
}

QString Loaded()
{
    // For English the language is noted but nothing is installed, so the answer is "".
    return Current().installed.empty() ? QString() : Current().language;
}

} // namespace QtTranslations
