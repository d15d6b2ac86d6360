#pragma once

#include <QColor>
#include <QEvent>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// An appearance a view is drawn for: the light (aqua) or the dark (dark aqua) one.
struct Appearance {
    enum class Name { aqua, darkAqua };
    Name name = Name::aqua;

    static Appearance aqua() { return {Name::aqua}; }
    static Appearance darkAqua() { return {Name::darkAqua}; }
    bool operator==(const Appearance&) const = default;
};

// True only when the appearance's best match among dark aqua and aqua is dark aqua.
bool isDarkAppearance(const Appearance& appearance);
bool isDarkAppearance(const QWidget* widget);  // the widget's effective appearance

// Where the kit's views learn their appearance, accent and the Reduce Transparency option.
// Qt 6.4 has no colour-scheme API: the application appearance is the one the settings apply
// (light, dark) or, for automatic, the palette's lightness.
class AppearanceManager {
public:
    // Name of the notification posted (no object) when Reduce Transparency or the compositor changes.
    static const QString accessibilityDisplayOptionsDidChangeNotification;

    static Appearance applicationAppearance();
    // none = automatic (follow the palette). Every window is told of the change.
    static void setApplicationAppearance(std::optional<Appearance> appearance);

    // The widget's own appearance if set, else its ancestors', else the application's.
    static Appearance effectiveAppearance(const QWidget* widget);
    // Like a view's own appearance: none inherits. The widget's subtree is told of the change.
    static void setAppearance(QWidget* widget, std::optional<Appearance> appearance);

    // The Reduce Transparency option: the user's setting, or no compositor to blend translucent
    // windows. Read afresh on every call.
    static bool reduceTransparency();
    static void setReduceTransparencyOverride(std::optional<bool> value);  // tests
    static bool compositorRunning();
    // Re-reads the option and tells observers when it changed.
    static void accessibilityDisplayOptionsChanged();

    // The accent colour (`controlAccentColor`): the palette's highlight unless overridden.
    static QColor accentColor();
    static void setAccentColorOverride(std::optional<QColor> color);

    // The event every widget of a changed subtree receives; kit views re-style on it.
    static QEvent::Type appearanceChangeEventType();
    static void notifyAppearanceChanged(QWidget* root);
    static void notifyAllWindows();
};

// The system's named colours, as fixed tables for each appearance.
namespace SystemColors {
enum class Name {
    red,
    green,
    blue,
    purple,
    indigo,
    teal,
    cyan,
    pink,
    orange,
    label,
    secondaryLabel,
    tertiaryLabel,
    windowBackground,
    controlBackground,
    textBackground,
    text,
    quaternaryLabel,
    underPageBackground
};
QColor color(Name name, const Appearance& appearance);
QColor color(Name name, const QWidget* widget);
inline QColor white(double alpha = 1.0)
{
    QColor c(255, 255, 255);
    c.setAlphaF(alpha);
    return c;
}
inline QColor black(double alpha = 1.0)
{
    QColor c(0, 0, 0);
    c.setAlphaF(alpha);
    return c;
}
inline QColor clear()
{
    return QColor(0, 0, 0, 0);
}
QColor rgb(int r, int g, int b, double alpha = 1.0);
QColor withAlpha(const QColor& c, double alpha);
// True when the colour equals the named colour in either appearance.
bool matches(const QColor& c, Name name);
}  // namespace SystemColors

// One switch for every animation of the kit; tests turn it off for deterministic screenshots.
namespace UiAnimations {
bool enabled();
void setEnabled(bool on);
// Runs step(t) for t from 0 to 1 over the duration, or step(1) at once when animations are off
// or the duration is 0. The animation stops when the context object is destroyed.
void run(QObject* context, double seconds, std::function<void(double)> step);
}  // namespace UiAnimations
