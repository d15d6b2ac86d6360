#include "ui/PreferenceCompressionSettingsCardView.h"

#include <QPointer>

PreferenceCompressionSettingsCardView::PreferenceCompressionSettingsCardView(QWidget* parent)
    : LayerWidget(parent), m_backgroundView(new PreferenceGlassListCellBackgroundView(this))
{
    layer().cornerRadius = 12;
    m_backgroundView->tracksHover = false;
    m_backgroundView->lower();
    QPointer<PreferenceCompressionSettingsCardView> weak(this);
    m_accessibilityDisplayOptionsObserver = NotificationCenter::defaultCenter().addObserver(
        AppearanceManager::accessibilityDisplayOptionsDidChangeNotification, [weak](const Notification&) {
            if (weak) weak->refreshAppearance();
        });
    refreshAppearance();
}

PreferenceCompressionSettingsCardView::~PreferenceCompressionSettingsCardView()
{
    NotificationCenter::defaultCenter().removeObserver(m_accessibilityDisplayOptionsObserver);
}

void PreferenceCompressionSettingsCardView::refreshAppearance()
{
    layer().backgroundColor = SystemColors::clear();
    layer().borderWidth = 0;
    layer().shadowOpacity = 0;
    layerDidChange();
    m_backgroundView->isHovered = false;
    m_backgroundView->updateAppearance();
}

void PreferenceCompressionSettingsCardView::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    m_backgroundView->setGeometry(rect());
    m_backgroundView->lower();
}
