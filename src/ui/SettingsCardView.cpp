#include "ui/SettingsCardView.h"

#include "ui/AdaptiveGlassSeparatorView.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The card's hairline: a list-item separator starting 60 pt in.
class SeparatorView : public QWidget {
public:
    SeparatorView()
    {
        setFixedHeight(1);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(60, 0, 0, 0);
        l->addWidget(new AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem));
    }
};
}  // namespace

SettingsCardView::SettingsCardView(QWidget* parent)
    : LayerWidget(parent),
      m_glassView(
          new AdaptiveGlassEffectView(AdaptiveGlassConfiguration::card(12, AppearanceManager::applicationAppearance())))
{
    setUp();
}

SettingsCardView::~SettingsCardView()
{
    if (m_accessibilityDisplayOptionsObserver)
        NotificationCenter::defaultCenter().removeObserver(m_accessibilityDisplayOptionsObserver);
}

void SettingsCardView::setUp()
{
    layer().cornerRadius = 12;
    layer().backgroundColor = SystemColors::clear();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_glassView->setFallbackVisualEffectEnabled(false);
    m_glassView->setFallbackHighlightEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassView, 0, 0);
    m_stack = new QVBoxLayout(m_glassView->contentHostView());
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    observeAccessibilityDisplayOptions();
    updateLayer();
}

void SettingsCardView::observeAccessibilityDisplayOptions()
{
    if (m_accessibilityDisplayOptionsObserver) return;
    QPointer<SettingsCardView> weak(this);
    m_accessibilityDisplayOptionsObserver = NotificationCenter::defaultCenter().addObserver(
        AppearanceManager::accessibilityDisplayOptionsDidChangeNotification, [weak](const Notification&) {
            if (weak) weak->updateLayer();
        });
}

void SettingsCardView::addRow(QWidget* row)
{
    if (!rows.isEmpty()) m_stack->addWidget(new SeparatorView);
    m_stack->addWidget(row);
    rows.append(row);
    updateGeometry();
}

void SettingsCardView::updateLayer()
{
    layer().backgroundColor = SystemColors::clear();
    layerDidChange();
    m_glassView->setConfiguration(AdaptiveGlassConfiguration::card(12, effectiveAppearance()));
    m_glassView->clearGlassShadow();
}
