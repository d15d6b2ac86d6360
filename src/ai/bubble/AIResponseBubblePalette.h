#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QFont>

class QWidget;
class LayerWidget;
class AdaptiveGlassEffectView;

// The bubble's shared colours, each resolved for the appearance it is drawn in.
namespace AIResponseBubblePalette {
QColor accent();
QColor primaryText(const Appearance& appearance);
QColor secondaryText(const Appearance& appearance);
QColor promptText(const Appearance& appearance);
QColor border(const Appearance& appearance);
QColor separator(const Appearance& appearance);
QColor fallbackSurface();
// A colour with its alpha replaced (not multiplied).
QColor at(const QColor& color, double alpha);
}  // namespace AIResponseBubblePalette

// The system font at a size in points (device-independent pixels) and weight.
QFont aiBubbleFont(double size, QFont::Weight weight);

// The appearance the bubble's text colours are chosen for: light for a poster; else dark when
// the application is dark, or when the appearance setting is automatic and the desktop prefers
// dark; else the application's.
Appearance resolveBubbleAppearance(bool posterMode);

// Surface looks. The desktop has no native glass, so these are the looks without it; under
// Reduce Transparency (no compositor) surfaces are solid.
void styleInputSurface(LayerWidget* view, bool focused, double cornerRadius);
void styleComposerSurface(AdaptiveGlassEffectView* view, double cornerRadius);
void styleResponseSurface(AdaptiveGlassEffectView* view, double cornerRadius);
void clearResponseSurface(AdaptiveGlassEffectView* view);
void styleActionsCapsule(LayerWidget* view);
class AIResponseBubbleTextButton;
// The gradient accent look of the submit button, with its title and enabled state.
void styleAccentTextButton(AIResponseBubbleTextButton* button, const QString& title, bool enabled);
// The white cards of a poster's prompt and answer.
void stylePosterCard(AdaptiveGlassEffectView* view, double cornerRadius);
