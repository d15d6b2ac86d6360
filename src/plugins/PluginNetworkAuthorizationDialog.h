#pragma once

#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <functional>
#include <optional>

#include "plugins/model/PluginNetworkAuthorizationDialogContext.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/LayerWidget.h"

class AdaptiveGlassEffectView;

// A decision button of the consent dialog, drawn in one of three styles.
class PluginNetworkAuthorizationActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Style { deny, secondary, primary };
    PluginNetworkAuthorizationActionButton(const QString& title, const QString& symbolName, Style style,
                                           QWidget* parent = nullptr);
    Style buttonStyle() const { return m_style; }
    // The fill the current appearance and press state give.
    QColor fillColor() const;
    QSize sizeHint() const override;
    std::function<void()> actionHandler;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QString m_symbolName;
};

// The dialog's content: header, plug-in card, target card, diagnostics, banner, buttons, footer on
// a rounded glass surface.
class PluginNetworkAuthorizationDialogView : public LayerWidget {
    Q_OBJECT
public:
    PluginNetworkAuthorizationDialogView(const PluginNetworkAuthorizationDialogContext& context,
                                         std::function<void(int)> onDecision, QWidget* parent = nullptr);
    const PluginNetworkAuthorizationDialogContext& context() const { return m_context; }
    // The red window control, "Deny", "Allow Once" and "Always Allow", in that order.
    const QList<QPointer<QAbstractButton>>& priorityButtons() const { return m_priorityButtons; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    // The diagnostic cards as laid out, by row.
    QList<QList<QWidget*>> diagnosticRows() const { return m_diagnosticRows; }
    QWidget* bannerView() const { return m_banner; }
    QWidget* packageBadge() const { return m_badge; }

protected:
    void viewDidChangeEffectiveAppearance() override;
    // A click on a decision control reaches it whatever other view of the dialog lies over it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decide(int code);
    PluginNetworkAuthorizationDialogContext m_context;
    std::function<void(int)> m_onDecision;
    AdaptiveGlassEffectView* m_glassView = nullptr;
    QList<QPointer<QAbstractButton>> m_priorityButtons;
    QList<QList<QWidget*>> m_diagnosticRows;
    QWidget* m_banner = nullptr;
    QWidget* m_badge = nullptr;
};

// The borderless modal panel around the view. Return and Escape answer only for a key pressed
// while the panel is active: a key already down when it appeared (the Return that started the
// plug-in's action) never decides.
class PluginNetworkAuthorizationDialogPanel : public BorderlessWindow {
    Q_OBJECT
public:
    explicit PluginNetworkAuthorizationDialogPanel(const QRect& contentRect);
    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
    std::function<void(int)> onDecision;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelOperation();
    bool m_isActive = false;
    bool m_decided = false;
    QSet<int> m_keysPressedWhileActive;
    QSet<int> m_keysHeldAtActivation;
};

namespace PluginNetworkAuthorizationDialog {
// Shows the dialog modally on the main thread and answers the decision code.
int runConsentDialog(const PluginNetworkAuthorizationDialogContext& context);
// Set by the plug-in window owner: a plug-in's windows stay open on outside clicks while its
// dialog is up.
struct PluginWindowHooks {
    std::function<void(const QString& pluginIdentifier)> beginOutsideClickSuppression;
    std::function<void(const QString& pluginIdentifier)> endOutsideClickSuppression;
    // The native window of the plug-in's page, shown by another process: the dialog is
    // transient for it.
    std::function<std::optional<quint64>(const QString& pluginIdentifier)> nativeParentWindow;
};
void setPluginWindowHooks(PluginWindowHooks hooks);
// Tests: runs with each panel once it is shown.
void setPanelShownObserver(std::function<void(PluginNetworkAuthorizationDialogPanel*)> observer);
}  // namespace PluginNetworkAuthorizationDialog
