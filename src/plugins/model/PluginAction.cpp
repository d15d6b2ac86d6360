#include "plugins/model/PluginAction.h"

QString PluginAction::englishTitle() const
{
    const auto& translations = title.translations;
    if (const auto it = translations.find(QStringLiteral("en")); it != translations.end()) return it.value();
    return translations.isEmpty() ? QString() : translations.first();
}
