#include "plugins/model/PluginSourceCloudShareError.h"

#include "foundation/Localization.h"

#include <QLocale>

#include <cmath>

namespace PluginSourceCloudShareText {
// File style: decimal units, one decimal for megabytes.
QString fileStyleByteCount(qint64 bytes)
{
    const QLocale locale;
    const double value = double(bytes);
    if (value >= 1e9) return locale.toString(value / 1e9, 'f', 2) + QStringLiteral(" GB");
    if (value >= 1e6) return locale.toString(value / 1e6, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(std::round(value / 1e3), 'f', 0) + QStringLiteral(" KB");
}

QString description(PluginSourceCloudShareError::Case errorCase, qint64 maximumBytes)
{
    using C = PluginSourceCloudShareError::Case;
    switch (errorCase) {
    case C::sourceTooLarge:
        return localizedFormat("This plugin is too large for an iCloud link. The maximum is %1.",
                               {fileStyleByteCount(maximumBytes)});
    case C::cloudKitUnavailable: return localized("iCloud sharing is not available in this build.");
    case C::accountUnavailable: return localized("Sign in to iCloud to create or open a plugin link.");
    case C::missingShareURL: return localized("iCloud did not return a share link.");
    case C::missingRootRecord:
        return localized("The shared plugin source is not available yet. Try opening the link again.");
    case C::invalidSharedRecord: return localized("The iCloud link does not contain a valid Quivyx plugin source.");
    }
    return {};
}
}  // namespace PluginSourceCloudShareText

PluginSourceCloudShareError::PluginSourceCloudShareError(Case errorCase, qint64 maximumBytes)
    : QuivyxError(QStringLiteral("PluginSourceCloudShareError"), int(errorCase),
                  PluginSourceCloudShareText::description(errorCase, maximumBytes)),
      errorCase(errorCase),
      maximumBytes(maximumBytes)
{}
