#pragma once

#include "foundation/Scheduler.h"
#include "ui/Appearance.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class AdaptiveGlassEffectView;
class KitButton;
class QAbstractAnimation;

// The permission guide: what the permission unlocks, a picture of the settings pane to look for,
// the steps, "Open System Settings" and "Later (Use Basic Mode)". It polls every second and closes
// its window once the permission is there (enabling the close button the shell disabled, and
// posting its notification). The switch knob in the picture pulses while the window is shown.
class PermissionViewController : public QWidget {
public:
    static inline const QString permissionGrantedNotification = QStringLiteral("accessibilityPermissionGranted");
    static constexpr int viewWidth = 530;
    static constexpr int minimumViewHeight = 700;
    // The knob's pulse: scale and colour each over one second, reversing, without end.
    static constexpr double pulseSeconds = 1.0;
    static constexpr double pulseScale = 1.15;
    static QColor pulseColor() { return QColor::fromRgbF(0.8f, 1.0f, 0.8f, 1.0f); }

    explicit PermissionViewController(QWidget* parent = nullptr);
    ~PermissionViewController() override;

    void startPermissionPolling();
    void stopPermissionPolling();
    bool isPolling() const { return m_timer != 0; }

    void openAccessibilitySettings();
    void skipForNow();

    AdaptiveGlassEffectView* glassView() const { return m_glass; }
    KitButton* laterButton() const { return m_later; }
    KitButton* openButton() const { return m_open; }

    // The knob's animated state (rest: scale 1, white).
    bool isPulsing() const;
    QAbstractAnimation* pulseAnimation() const { return m_pulse; }
    double knobScale() const;
    QColor knobColor() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using Styler = std::function<void(const Appearance&)>;

    void buildView();
    QWidget* buildHeader();
    QWidget* buildFeatureList();
    QWidget* buildSettingsPicture();
    QWidget* buildSidebar(QWidget* clip);
    QWidget* buildMainPane(QWidget* clip);
    QWidget* buildListCard();
    QWidget* buildSteps();
    QWidget* buildButtons();
    void fitHeight();
    void setPulseProgress(double progress);
    void applyAppearance();
    // Registers how a view takes its colours; run now and on every appearance change.
    void style(Styler styler);

    Scheduler::Handle m_timer = 0;
    AdaptiveGlassEffectView* m_glass = nullptr;
    KitButton* m_later = nullptr;
    KitButton* m_open = nullptr;
    QWidget* m_switch = nullptr;
    QAbstractAnimation* m_pulse = nullptr;
    double m_pulseProgress = 0;
    std::vector<Styler> m_stylers;
};
