#pragma once

#include "foundation/NotificationCenter.h"
#include "ui/PreferenceGlassListCellBackgroundView.h"

// A settings card of the small sheets: the list cell background without hover. Owners add their
// content as further children above the background and lay it out themselves.
class PreferenceCompressionSettingsCardView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceCompressionSettingsCardView(QWidget* parent = nullptr);
    ~PreferenceCompressionSettingsCardView() override;
    PreferenceGlassListCellBackgroundView* backgroundView() const { return m_backgroundView; }
    void refreshAppearance();

protected:
    void viewDidChangeEffectiveAppearance() override { refreshAppearance(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    PreferenceGlassListCellBackgroundView* m_backgroundView;
    NotificationCenter::Token m_accessibilityDisplayOptionsObserver = 0;
};
