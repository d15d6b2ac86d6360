#include "toolbar/MenuItemView.h"

#include "actions/ActionContentKinds.h"
#include "actions/PasteAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "foundation/Localization.h"
#include "platform/Pasteboard.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "toolbar/PluginIconRenderView.h"
#include "toolbar/AnimatedIconDocument.h"
#include "toolbar/PluginIcons.h"
#include "toolbar/ToolbarHintProviding.h"
#include "toolbar/ToolbarItemDisplayOptions.h"
#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarStyle.h"
#include "toolbar/TooltipManager.h"
#include "ui/Colors.h"
#include "ui/SymbolImages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>
#include <qcoro/qcorotask.h>

namespace {
const QString kMenuItemPasteIdentifier = QStringLiteral("com.Quivyx.actions.paste");
const QString kMenuItemFallbackSymbol = QStringLiteral("puzzlepiece.extension");

QFont menuItemFont()
{
    return QApplication::font("QMenu");
}

// Insets, icon, title, the gap between them and the hint with its leading space; at least square.
double menuItemWidth(bool showIcon, std::optional<double> titleWidth, std::optional<double> hintWidth)
{
    const EdgeInsets insets = resolveToolbarItemInsets();
    double w = insets.left + insets.right;
    if (showIcon) w += 16;
    if (titleWidth) w += std::ceil(*titleWidth);
    if (showIcon && titleWidth) w += 6;
    if (hintWidth) w += std::ceil(*hintWidth) + 24;
    return std::ceil(std::max(w, ToolbarMetrics::current().itemHeight));
}

QImage menuItemSymbol(const QString& name)
{
    const QString symbol = SymbolImages::exists(name) ? name : kMenuItemFallbackSymbol;
    return SymbolImages::image(symbol, 13, Qt::black);
}
}  // namespace

ToolbarItemDisplayOptions ToolbarItemDisplayOptions::fromSettings()
{
    PreferencesManager& p = PreferencesManager::shared();
    return {p.value(Settings::toolbarShowIcon), p.value(Settings::toolbarShowText),
            p.value(Settings::toolbarShowShortcut)};
}

MenuItemView::MenuItemView(QuivyxActionPtr action, bool showIcon, bool showText, bool showShortcut,
                           ToolbarOrientation layoutOrientation, bool startsLottiePlayback, bool acceptsFileDrops,
                           QWidget* parent)
    : QWidget(parent),
      m_action(std::move(action)),
      // Owned from the start: a part the layout leaves out (a hidden icon or hint) is still freed.
      m_iconImageView(new PluginIconRenderView(this)),
      m_labelTextField(new QLabel(this)),
      m_showIcon(showIcon),
      m_showText(showText),
      m_showShortcut(showShortcut),
      m_layoutOrientation(layoutOrientation),
      m_startsLottiePlayback(startsLottiePlayback),
      m_acceptsFileDrops(acceptsFileDrops),
      m_shortcutLabel(new QLabel(this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buildContent();
    m_labelTextField->setText(m_action->title());
    updateToolTips();
    configureIcon();
    setObjectName(QStringLiteral("toolbar.item.") + m_action->identifier());
    setAccessibleName(m_action->title());
    setAccessibleDescription(tooltipText(*m_action));
    setAcceptDrops(m_acceptsFileDrops);
    if (m_startsLottiePlayback && isPasteAction()) {
        // The pasteboard is read off the main thread; the tooltip follows when it answers.
        [](MenuItemView* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
            const QString preview = co_await PasteAction::clipboardPreviewText();
            if (!*alive) co_return;
            self->m_pastePreview = preview;
            self->updateToolTips();
        }(this, m_alive);
    }
    refreshVisualState();
}

void MenuItemView::buildContent()
{
    const QFont font = menuItemFont();
    m_labelTextField->setFont(font);
    m_labelTextField->setTextFormat(Qt::PlainText);
    m_shortcutLabel->setFont(font);
    m_shortcutLabel->setTextFormat(Qt::PlainText);
    m_iconImageView->setFixedSize(16, 16);

    auto* row = new QHBoxLayout(this);
    const EdgeInsets insets = resolveToolbarItemInsets();
    row->setContentsMargins(int(insets.left), 0, int(insets.right), 0);
    row->setSpacing(6);
    if (m_showIcon)
        row->addWidget(m_iconImageView, 0, Qt::AlignVCenter);
    else
        m_iconImageView->hide();
    if (m_showText)
        row->addWidget(m_labelTextField, 0, Qt::AlignVCenter);
    else
        m_labelTextField->hide();
    const QString hint = m_showShortcut ? shortcutText() : QString();
    m_shortcutLabel->setText(hint);
    if (!hint.isEmpty()) {
        // The spacer takes the free width of a vertical toolbar's column: the hint sits at the end.
        if (m_layoutOrientation == ToolbarOrientation::vertical) row->addStretch(1);
        row->addWidget(m_shortcutLabel, 0, Qt::AlignVCenter);
    } else {
        m_shortcutLabel->hide();
    }
    if (!m_showText && !m_showShortcut) row->addStretch(0);
    setFixedHeight(int(ToolbarMetrics::current().itemHeight));
}

QString MenuItemView::titleText() const
{
    return m_labelTextField->text();
}

QString MenuItemView::shortcutText() const
{
    return shortcutText(*m_action);
}

QString MenuItemView::shortcutText(const QuivyxAction& action)
{
    const std::shared_ptr<const Plugin> plugin = action.plugin();
    const QString key = plugin ? plugin->id() : action.identifier();
    const QMap<QString, ShortcutRecord> shortcuts = PreferencesManager::shared().extensionShortcuts();
    const auto it = shortcuts.constFind(key);
    return it == shortcuts.constEnd() ? QString() : it->displayString();
}

void MenuItemView::configureIcon()
{
    std::optional<QString> spec;
    std::optional<PluginIconType> declaredKind;
    std::optional<double> scale;
    const std::shared_ptr<const Plugin> plugin = m_action->plugin();
    if (plugin) {
        spec = m_action->iconName();
        declaredKind = plugin->manifest.iconType;
        scale = plugin->manifest.iconScale;
    } else {
        const BuiltInActionIconSource source = BuiltInActionIconSource::forAction(*m_action);
        if (!source.iconName) {
            m_iconImageView->showStaticImage(menuItemSymbol(m_action->iconName().value_or(kMenuItemFallbackSymbol)),
                                             true);
            return;
        }
        spec = source.iconName;
        declaredKind = source.iconType;
        scale = source.iconScale;
    }
    const std::optional<PluginIcons::Spec> parsed = PluginIcons::parse(spec, declaredKind);
    if (parsed && parsed->kind == PluginIconType::lottie) {
        std::optional<QByteArray> document;
        if (plugin) {
            document = AnimatedIconDocument::loadPluginLottieData(plugin, *spec);
        } else {
            QString value = *spec;
            value.remove(QRegularExpression(QStringLiteral("^lottie:"), QRegularExpression::CaseInsensitiveOption));
            value = value.trimmed();
            if (value.startsWith(QLatin1String("data:"))) document = PluginIcons::decodeDataURL(value);
        }
        const bool autoplay = m_startsLottiePlayback && (iconAnimationIsAutomatic() || m_isHighlighted);
        const BuiltInActionIconSource source = BuiltInActionIconSource::forAction(*m_action);
        m_iconImageView->configure(document, plugin ? plugin->manifest.iconLottieStillFrame : source.lottieStillFrame,
                                   scale, menuItemSymbol(QStringLiteral("play.circle")), m_action->title(), autoplay);
        return;
    }
    m_iconImageView->setCurrentIconScale(PluginIconRenderView::clampedIconScale(scale));
    QPointer<PluginIconRenderView> view = m_iconImageView;
    const PluginIcons::Image image =
        PluginIcons::resolve(plugin, spec, declaredKind, [view](const PluginIcons::Image& delivered) {
            if (view) view->showStaticImage(delivered.image, delivered.isTemplate);
        });
    m_iconImageView->showStaticImage(image.image, image.isTemplate);
}

bool MenuItemView::isPasteAction() const
{
    return CloneRegistry::resolve(m_action->identifier()) == kMenuItemPasteIdentifier;
}

void MenuItemView::updateToolTips()
{
    const QString text = tooltipText(*m_action, m_pastePreview);
    setToolTip(text);
    setAccessibleDescription(text);
    m_labelTextField->setToolTip(text);
    m_iconImageView->setToolTip(text);
    updateGeometry();
}

QString MenuItemView::tooltipText(const QuivyxAction& action, const std::optional<QString>& pastePreview)
{
    if (CloneRegistry::resolve(action.identifier()) == kMenuItemPasteIdentifier)
        return pastePreview.value_or(action.title());
    if (const auto* hinting = dynamic_cast<const ToolbarHintProviding*>(&action)) {
        if (const std::optional<QString> hint = hinting->toolbarHint()) return *hint;
        return localized("No paste preview available");
    }
    return action.title();
}

bool MenuItemView::showsTooltipWindowOnHover() const
{
    if (!m_showText) return true;
    return dynamic_cast<const ToolbarHintProviding*>(m_action.get()) || isPasteAction();
}

double MenuItemView::preferredItemWidth() const
{
    return menuItemWidth(m_showIcon,
                         m_showText ? std::optional<double>(m_labelTextField->sizeHint().width()) : std::nullopt,
                         m_showShortcut && !m_shortcutLabel->text().isEmpty()
                             ? std::optional<double>(m_shortcutLabel->sizeHint().width())
                             : std::nullopt);
}

QList<double> MenuItemView::measureItemWidths(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                              bool showShortcut)
{
    // One label measures every title and hint as the item's own labels would.
    QLabel label;
    label.setFont(menuItemFont());
    label.setTextFormat(Qt::PlainText);
    const auto labelWidth = [&label](const QString& text) {
        label.setText(text);
        return double(label.sizeHint().width());
    };
    QList<double> widths;
    widths.reserve(actions.size());
    for (const QuivyxActionPtr& action : actions) {
        std::optional<double> title, hint;
        if (showText) title = labelWidth(action->title());
        if (showShortcut) {
            const QString text = shortcutText(*action);
            if (!text.isEmpty()) hint = labelWidth(text);
        }
        widths.append(menuItemWidth(showIcon, title, hint));
    }
    return widths;
}

double MenuItemView::measureColumnWidth(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                        bool showShortcut, ToolbarOrientation)
{
    if (actions.isEmpty()) return ToolbarMetrics::current().itemHeight;
    double widest = 0;
    for (double width : measureItemWidths(actions, showIcon, showText, showShortcut)) widest = std::max(widest, width);
    return std::ceil(widest);
}

QSize MenuItemView::sizeHint() const
{
    return {int(preferredItemWidth()), int(ToolbarMetrics::current().itemHeight)};
}

void MenuItemView::refreshVisualState()
{
    const Appearance appearance = ToolbarStyle::resolveToolbarAppearance();
    if (AppearanceManager::effectiveAppearance(this) != appearance) AppearanceManager::setAppearance(this, appearance);
    const ToolbarStyle::ItemLook look = ToolbarStyle::itemLook(m_isPressed, m_isHighlighted, appearance);
    const QColor text = ToolbarStyle::resolveToolbarItemTextColor(appearance);
    QPalette palette = m_labelTextField->palette();
    palette.setColor(QPalette::WindowText, text);
    m_labelTextField->setPalette(palette);
    QColor hint = text;
    hint.setAlphaF(float(look.shortcutAlpha));
    palette.setColor(QPalette::WindowText, hint);
    m_shortcutLabel->setPalette(palette);
    m_iconImageView->setTintColor(text);
    update();
}

bool MenuItemView::iconAnimationIsAutomatic()
{
    return PreferencesManager::shared().value(Settings::toolbarIconAnimationMode) ==
           ToolbarIconAnimationMode::automatic;
}

void MenuItemView::updateIconAnimation()
{
    const bool play = m_startsLottiePlayback && (iconAnimationIsAutomatic() || m_isHighlighted);
    if (m_iconImageView->animationView() && m_iconImageView->isLottieAnimationPlaying() != play)
        m_iconImageView->setLottiePlaying(play);
}

bool MenuItemView::event(QEvent* e)
{
    if (e->type() == AppearanceManager::appearanceChangeEventType()) refreshVisualState();
    return QWidget::event(e);
}

void MenuItemView::enterEvent(QEnterEvent*)
{
    m_isHighlighted = true;
    refreshVisualState();
    updateIconAnimation();
    if (showsTooltipWindowOnHover())
        TooltipManager::shared().show(tooltipText(*m_action, m_pastePreview), this, m_layoutOrientation);
}

void MenuItemView::leaveEvent(QEvent*)
{
    m_isHighlighted = false;
    m_isPressed = false;
    refreshVisualState();
    updateIconAnimation();
    TooltipManager::shared().orderOut();
}

void MenuItemView::mousePressEvent(QMouseEvent*)
{
    m_isPressed = true;
    refreshVisualState();
}

void MenuItemView::mouseReleaseEvent(QMouseEvent* event)
{
    m_isPressed = false;
    refreshVisualState();
    if (rect().contains(event->position().toPoint()) && onClick) onClick();
}

void MenuItemView::paintEvent(QPaintEvent*)
{
    const ToolbarStyle::ItemLook look =
        ToolbarStyle::itemLook(m_isPressed, m_isHighlighted, AppearanceManager::effectiveAppearance(this));
    if (look.background.alpha() == 0 && look.borderWidth == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius =
        ToolbarMetrics::itemCornerRadius(ToolbarMetrics::currentCornerStyle(), ToolbarMetrics::current());
    const QRectF r = QRectF(rect()).adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2,
                                             -look.borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, look.background);
    if (look.borderWidth > 0) p.strokePath(path, QPen(look.border, look.borderWidth));
}

FileDragResourcePayload MenuItemView::payloadFromMimeData(const QMimeData* data)
{
    // One item per dragged URL, as a drag pasteboard holds them; the other forms in one more.
    QList<PasteboardItem> items;
    if (!data) return {};
    for (const QUrl& url : data->urls()) {
        PasteboardItem item;
        item.setData(url.isLocalFile() ? PasteboardType::fileURL : PasteboardType::url, url.toEncoded());
        items.append(item);
    }
    PasteboardItem rest;
    for (const QString& format : data->formats()) {
        if (format == QLatin1String("text/uri-list")) continue;
        if (const std::optional<QString> type = PasteboardTypes::typeForMimeType(format))
            rest.setData(*type, data->data(format));
    }
    if (!rest.types.isEmpty()) items.append(rest);
    return FileDragResourcePayload::fromItems(items);
}

void MenuItemView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void MenuItemView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_acceptsFileDrops) return event->ignore();
    const FileDragResourcePayload payload = payloadFromMimeData(event->mimeData());
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return event->ignore();
    m_isHighlighted = true;
    refreshVisualState();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MenuItemView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!m_acceptsFileDrops) return;
    m_isHighlighted = false;
    refreshVisualState();
}

void MenuItemView::dropEvent(QDropEvent* event)
{
    if (!m_acceptsFileDrops) return event->ignore();
    const FileDragResourcePayload payload = payloadFromMimeData(event->mimeData());
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return event->ignore();
    m_isHighlighted = false;
    m_isPressed = false;
    refreshVisualState();
    if (onFileDrop) onFileDrop(payload, std::nullopt);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
