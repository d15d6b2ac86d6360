#pragma once

#include "ui/AdaptiveGlassConfiguration.h"
#include "ui/LayerWidget.h"

// A hairline whose colour follows its surface kind and the appearance.
class AdaptiveGlassSeparatorView : public LayerWidget {
    Q_OBJECT
public:
    explicit AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind kind, QWidget* parent = nullptr);
    explicit AdaptiveGlassSeparatorView(QWidget* parent = nullptr);  // kind listItem

    AdaptiveGlassSurfaceKind kind() const { return m_kind; }
    QSize sizeHint() const override { return QSize(-1, 1); }
    void updateLayer();

protected:
    void viewDidChangeEffectiveAppearance() override { updateLayer(); }
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveGlassSurfaceKind m_kind;
};
