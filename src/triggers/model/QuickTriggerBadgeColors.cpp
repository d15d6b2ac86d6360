#include "triggers/model/QuickTriggerBadgeColors.h"

#include "foundation/Localization.h"

namespace {
QColor rgb(int r, int g, int b, double a = 1.0)
{
    QColor c(r, g, b);
    c.setAlphaF(a);
    return c;
}
QColor white(double a)
{
    return rgb(255, 255, 255, a);
}
}  // namespace

QuickTriggerBadgeColors quickTriggerBadgeColors(const QString& badgeText, bool dark)
{
    const QString text = badgeText.trimmed();
    if (text == localized("Quivyx")) {
        return dark ? QuickTriggerBadgeColors{rgb(49, 46, 129, 0.52), rgb(99, 102, 241, 0.9), rgb(224, 231, 255)}
                    : QuickTriggerBadgeColors{rgb(238, 242, 255), rgb(199, 210, 254), rgb(67, 56, 202)};
    }
    if (text == QLatin1String("QuivyxX")) {
        return dark ? QuickTriggerBadgeColors{rgb(30, 58, 138, 0.5), rgb(30, 64, 175), rgb(191, 219, 254)}
                    : QuickTriggerBadgeColors{rgb(219, 234, 254), rgb(191, 219, 254), rgb(30, 64, 175)};
    }
    return dark ? QuickTriggerBadgeColors{white(0.09), white(0.13), white(0.52)}
                : QuickTriggerBadgeColors{white(0.54), rgb(118, 157, 200, 0.22), rgb(107, 120, 141, 0.78)};
}
