#include "ui/Appearance.h"

#include "foundation/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/WindowManager.h"
#include "ui/UiSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace {
const char* const kAppearanceProperty = "quivyxAppearance";
std::optional<Appearance> gApplicationAppearance;
std::optional<bool> gReduceTransparencyOverride;
std::optional<QColor> gAccentOverride;
std::optional<bool> gLastReduceTransparency;
bool gAnimationsEnabled = qEnvironmentVariableIsEmpty("QUIVYX_TESTING");

void sendToSubtree(QWidget* w)
{
    QEvent ev(AppearanceManager::appearanceChangeEventType());
    QCoreApplication::sendEvent(w, &ev);
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        // A child with its own appearance is not affected by the change above it.
        if (cw && !cw->property(kAppearanceProperty).isValid()) sendToSubtree(cw);
    }
}
}  // namespace

const QString AppearanceManager::accessibilityDisplayOptionsDidChangeNotification =
    QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");

bool isDarkAppearance(const Appearance& appearance)
{
    return appearance.name == Appearance::Name::darkAqua;
}
bool isDarkAppearance(const QWidget* widget)
{
    return isDarkAppearance(AppearanceManager::effectiveAppearance(widget));
}

Appearance AppearanceManager::applicationAppearance()
{
    if (gApplicationAppearance) return *gApplicationAppearance;
    if (!qApp) return Appearance::aqua();
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? Appearance::darkAqua() : Appearance::aqua();
}

void AppearanceManager::setApplicationAppearance(std::optional<Appearance> appearance)
{
    gApplicationAppearance = appearance;
    notifyAllWindows();
}

Appearance AppearanceManager::effectiveAppearance(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kAppearanceProperty);
        if (v.isValid()) return v.toInt() == 1 ? Appearance::darkAqua() : Appearance::aqua();
    }
    return applicationAppearance();
}

void AppearanceManager::setAppearance(QWidget* widget, std::optional<Appearance> appearance)
{
    if (!widget) return;
    widget->setProperty(kAppearanceProperty, appearance ? QVariant(isDarkAppearance(*appearance) ? 1 : 0) : QVariant());
    QEvent ev(appearanceChangeEventType());
    QCoreApplication::sendEvent(widget, &ev);
    for (QObject* child : widget->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->property(kAppearanceProperty).isValid())
            sendToSubtree(cw);
}

bool AppearanceManager::compositorRunning()
{
    WindowManager* windowManager = Platform::current().windowManager;
    return windowManager && windowManager->compositorRunning();
}

bool AppearanceManager::reduceTransparency()
{
    if (gReduceTransparencyOverride) return *gReduceTransparencyOverride;
    return UiSettings::reduceTransparencySetting() || !compositorRunning();
}

void AppearanceManager::setReduceTransparencyOverride(std::optional<bool> value)
{
    gReduceTransparencyOverride = value;
    accessibilityDisplayOptionsChanged();
}

void AppearanceManager::accessibilityDisplayOptionsChanged()
{
    const bool now = reduceTransparency();
    if (gLastReduceTransparency && *gLastReduceTransparency == now) return;
    gLastReduceTransparency = now;
    NotificationCenter::defaultCenter().post(accessibilityDisplayOptionsDidChangeNotification);
}

QColor AppearanceManager::accentColor()
{
    if (gAccentOverride) return *gAccentOverride;
    if (!qApp) return QColor(0, 122, 255);
    QColor c = QGuiApplication::palette().color(QPalette::Highlight);
    c.setAlphaF(1.0);
    return c;
}

void AppearanceManager::setAccentColorOverride(std::optional<QColor> color)
{
    gAccentOverride = color;
    notifyAllWindows();
}

QEvent::Type AppearanceManager::appearanceChangeEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void AppearanceManager::notifyAppearanceChanged(QWidget* root)
{
    if (root) sendToSubtree(root);
}

void AppearanceManager::notifyAllWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->property(kAppearanceProperty).isValid()) sendToSubtree(w);
}

namespace SystemColors {

QColor rgb(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(alpha);
    return c;
}

QColor withAlpha(const QColor& c, double alpha)
{
    QColor r = c;
    r.setAlphaF(alpha);
    return r;
}

QColor color(Name name, const Appearance& appearance)
{
    const bool dark = isDarkAppearance(appearance);
    switch (name) {
    case Name::red: return dark ? rgb(255, 69, 58) : rgb(255, 59, 48);
    case Name::green: return dark ? rgb(48, 209, 88) : rgb(52, 199, 89);
    case Name::blue: return dark ? rgb(10, 132, 255) : rgb(0, 122, 255);
    case Name::purple: return dark ? rgb(191, 90, 242) : rgb(175, 82, 222);
    case Name::indigo: return dark ? rgb(94, 92, 230) : rgb(88, 86, 214);
    case Name::teal: return dark ? rgb(64, 200, 224) : rgb(48, 176, 199);
    case Name::cyan: return dark ? rgb(100, 210, 255) : rgb(50, 173, 230);
    case Name::pink: return dark ? rgb(255, 55, 95) : rgb(255, 45, 85);
    case Name::orange: return dark ? rgb(255, 159, 10) : rgb(255, 149, 0);
    case Name::label: return dark ? white(0.85) : black(0.85);
    case Name::secondaryLabel: return dark ? white(0.55) : black(0.5);
    case Name::tertiaryLabel: return dark ? white(0.25) : black(0.26);
    case Name::windowBackground: return dark ? rgb(50, 50, 50) : rgb(236, 236, 236);
    case Name::controlBackground: return dark ? rgb(30, 30, 30) : rgb(255, 255, 255);
    case Name::textBackground: return dark ? rgb(30, 30, 30) : rgb(255, 255, 255);
    case Name::text: return dark ? white() : black();
    case Name::quaternaryLabel: return dark ? white(0.1) : black(0.1);
    case Name::underPageBackground: return dark ? rgb(40, 40, 40) : rgb(228, 228, 228);
    }
    return black();
}

QColor color(Name name, const QWidget* widget)
{
    return color(name, AppearanceManager::effectiveAppearance(widget));
}

bool matches(const QColor& c, Name name)
{
    return c == color(name, Appearance::aqua()) || c == color(name, Appearance::darkAqua());
}

}  // namespace SystemColors

namespace UiAnimations {

bool enabled()
{
    return gAnimationsEnabled;
}
void setEnabled(bool on)
{
    gAnimationsEnabled = on;
}

void run(QObject* context, double seconds, std::function<void(double)> step)
{
    if (!gAnimationsEnabled || seconds <= 0 || !context) {
        step(1.0);
        return;
    }
    auto* anim = new QVariantAnimation(context);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(int(seconds * 1000));
    QObject::connect(anim, &QVariantAnimation::valueChanged, context,
                     [step](const QVariant& v) { step(v.toDouble()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace UiAnimations
