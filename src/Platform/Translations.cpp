#include "Platform/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kelvora::Translations {

bool install()
{
    // English is the one language: its translation is loaded whatever the system's locale says, so that
    // counted texts always read "1 item" and "2 items".
    auto* english = new QTranslator(QCoreApplication::instance());
    if (!english->load(QStringLiteral(":/kelvora/translations/kelvora_en.qm"))) {
        delete english;
        return false;
    }
    return QCoreApplication::installTranslator(english);
}

} // namespace kelvora::Translations
