#pragma once

#include "access/FileDragResourcePayload.h"
#include "actions/QuivyxAction.h"
#include "settings/ToolbarAppearanceTypes.h"

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

class PluginIconRenderView;
class QMimeData;

// One button of the toolbar: icon, title and shortcut hint of an action; highlights on hover,
// darkens while pressed, reports a click released inside it and takes dropped files when the
// toolbar was opened for a file drag. It lays out and paints its parts itself: a toolbar shows
// dozens of items at once, and a widget per part made showing it slow. Only an animated icon
// gets a child view.
class MenuItemView : public QWidget {
    Q_OBJECT
public:
    MenuItemView(QuivyxActionPtr action, bool showIcon, bool showText, bool showShortcut,
                 ToolbarOrientation layoutOrientation, bool startsLottiePlayback, bool acceptsFileDrops,
                 QWidget* parent = nullptr);

    const QuivyxActionPtr& action() const { return m_action; }
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool highlighted) { m_isHighlighted = highlighted; }
    bool isPressed() const { return m_isPressed; }
    bool acceptsFileDrops() const { return m_acceptsFileDrops; }
    bool showsText() const { return m_showText; }
    ToolbarOrientation layoutOrientation() const { return m_layoutOrientation; }
    // The animated icon's view; none for a still icon, which the item paints.
    PluginIconRenderView* iconView() const { return m_iconImageView; }
    double iconScale() const { return m_iconScale; }
    QString shortcutText() const;
    static QString shortcutText(const QuivyxAction& action);
    QString titleText() const;

    std::function<void()> onClick;
    std::function<void(const FileDragResourcePayload&, std::optional<QPointF>)> onFileDrop;

    void refreshVisualState();
    void updateIconAnimation();
    // Whether hovering shows the tooltip window: always for an icon-only item, else only for the
    // paste action, its clones and actions with a hint of their own.
    bool showsTooltipWindowOnHover() const;

    // Tooltip and accessibility help. `pastePreview`: what a paste would insert, for the paste
    // action and its clones (read from the pasteboard off the main thread by the caller).
    static QString tooltipText(const QuivyxAction& action, const std::optional<QString>& pastePreview = {});
    double preferredItemWidth() const;
    // What preferredItemWidth gives for each action, without building items (or drawing icons).
    static QList<double> measureItemWidths(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                           bool showShortcut);
    // The widest item of a column of these actions; an empty list: the item height.
    static double measureColumnWidth(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                     bool showShortcut, ToolbarOrientation orientation);
    // Reads the dropped resources out of drag data (file and web URLs).
    static FileDragResourcePayload payloadFromMimeData(const QMimeData* data);
    // "toolbarIconAnimationMode" is "automatic" (anything else counts as on hover).
    static bool iconAnimationIsAutomatic();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct PartRects {
        QRect icon, title, hint;
    };
    PartRects partRects() const;
    void configureIcon();
    void showStaticIcon(const QImage& image, bool isTemplate);
    bool isPasteAction() const;
    void updateToolTips();

    QuivyxActionPtr m_action;
    bool m_isHighlighted = false;
    bool m_isPressed = false;
    PluginIconRenderView* m_iconImageView = nullptr;
    QString m_title;
    QString m_hint;
    QSize m_titleSize;
    QSize m_hintSize;
    QImage m_iconImage;
    bool m_iconIsTemplate = false;
    double m_iconScale = 1.0;
    QColor m_textColor;
    QColor m_hintColor;
    bool m_showIcon;
    bool m_showText;
    bool m_showShortcut;
    ToolbarOrientation m_layoutOrientation;
    bool m_startsLottiePlayback;
    bool m_acceptsFileDrops;
    std::optional<QString> m_pastePreview;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
