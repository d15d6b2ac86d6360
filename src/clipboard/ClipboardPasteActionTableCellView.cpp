#include "clipboard/ClipboardPasteActionTableCellView.h"

#include "foundation/Localization.h"
#include "toolbar/PluginIconRenderView.h"
#include "toolbar/PluginIcons.h"
#include "ui/GlassPaddedButton.h"
#include "ui/LayerWidget.h"
#include "ui/PreferenceGlassListCellBackgroundView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor cellTitleColor(const Appearance& a)
{
    return isDarkAppearance(a) ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94);
}

QColor cellSubtitleColor(const Appearance& a)
{
    return isDarkAppearance(a) ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86);
}

QFont cellFont(double pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

void styleCellActionButton(GlassPaddedButton* button, const QString& symbol, const QString& tip)
{
    button->setSymbol(symbol, 13, SymbolImages::Weight::regular, tip);
    button->setImagePosition(KitButton::ImagePosition::imageOnly);
    button->setContentPadding({4, 4, 4, 4});
    button->setMinimumWidthValue(26);
    button->setMinimumHeightValue(26);
    button->setFixedSize(26, 26);
    button->setToolTipAndAccessibility(tip);
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace

QString formatShortcutTriggerTitle(const std::optional<ShortcutRecord>& shortcut, const QString& title)
{
    const QString trimmed = title.trimmed();
    if (!shortcut || trimmed.isEmpty()) return trimmed;
    return localizedFormat("%1 Trigger %2", {shortcut->displayString(), trimmed});
}

ClipboardPasteActionSwitch::ClipboardPasteActionSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ClipboardPasteActionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool dark = isDarkAppearance(this);
    QColor fill = isChecked() ? AppearanceManager::accentColor()
                              : (dark ? SystemColors::white(0.18) : SystemColors::rgb(120, 120, 128, 0.24));
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ClipboardPasteActionTableCellView::ClipboardPasteActionTableCellView(QWidget* parent)
    : QWidget(parent),
      m_container(new PreferenceGlassListCellBackgroundView(this)),
      m_iconBackgroundView(new LayerWidget),
      m_iconView(new PluginIconRenderView(m_iconBackgroundView)),
      m_iconEditOverlayView(new QWidget(m_iconBackgroundView)),
      m_iconEditHintLabel(new QLabel(m_iconEditOverlayView)),
      m_titleLabel(new QLabel),
      m_shortcutRecorder(new ShortcutRecorder),
      m_subtitleLabel(new QLabel),
      m_enabledSwitch(new ClipboardPasteActionSwitch),
      m_editButton(new GlassPaddedButton),
      m_deleteButton(new GlassPaddedButton)
{
    setUpViews();
}

void ClipboardPasteActionTableCellView::setUpViews()
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 3, 0, 3);
    outer->addWidget(m_container);

    auto* row = new QHBoxLayout(m_container->contentView());
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(0);

    auto* iconSquare = static_cast<LayerWidget*>(m_iconBackgroundView);
    iconSquare->setFixedSize(34, 34);
    iconSquare->layer().cornerRadius = 9;
    iconSquare->layer().borderWidth = 0.5;
    m_iconView->setGeometry(8, 8, 18, 18);
    m_iconEditOverlayView->setGeometry(0, 19, 34, 15);
    m_iconEditOverlayView->setAutoFillBackground(true);
    m_iconEditHintLabel->setTextFormat(Qt::PlainText);
    m_iconEditHintLabel->setText(localized("Edit"));
    m_iconEditHintLabel->setFont(cellFont(9.5, QFont::DemiBold));
    m_iconEditHintLabel->setAlignment(Qt::AlignCenter);
    m_iconEditHintLabel->setGeometry(0, 0, 34, 15);
    m_iconEditOverlayView->hide();
    row->addWidget(m_iconBackgroundView, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_titleLabel->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    m_shortcutRecorder->delegate = this;
    m_shortcutRecorder->setStylePreset(ShortcutRecorder::StylePreset::preferenceInline);
    m_shortcutRecorder->setAllowsModifierOnlyShortcuts(true);
    m_shortcutRecorder->setAllowsDoubleTapShortcuts(true);
    m_shortcutRecorder->setShowsHelpButton(true);
    m_shortcutRecorder->setHelpText(
        localized("Record the complete shortcut. Number keys are part of the shortcut itself, for example "
                  "Control-Option-2. Modifier-only shortcuts are allowed, but a non-modifier key is recommended "
                  "to reduce accidental triggers."));
    m_shortcutRecorder->setFixedHeight(18);
    m_shortcutRecorder->setMinimumWidth(100);
    titleRow->addWidget(m_shortcutRecorder, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    m_subtitleLabel->setWordWrap(true);
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    text->addWidget(m_subtitleLabel);
    auto* textHolder = new QWidget;
    textHolder->setLayout(text);
    textHolder->setMinimumWidth(180);
    row->addWidget(textHolder, 1, Qt::AlignVCenter);
    row->addSpacing(16);

    styleCellActionButton(m_editButton, QStringLiteral("gearshape.fill"), localized("Settings"));
    styleCellActionButton(m_deleteButton, QStringLiteral("trash"), localized("Delete"));
    m_enabledSwitch->setToolTip(localized("Enable or disable this quick paste action"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_enabledSwitch);
    row->addLayout(buttons);

    connect(m_editButton, &QAbstractButton::clicked, this, [this] {
        if (onEdit && m_currentActionID) onEdit(*m_currentActionID);
    });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (onDelete && m_currentActionID) onDelete(*m_currentActionID);
    });
    connect(m_enabledSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        if (onToggle && m_currentActionID) onToggle(*m_currentActionID, on);
    });
}

void ClipboardPasteActionTableCellView::showIcon(const ClipboardPasteActionCellContent& content)
{
    m_iconView->setLottiePlaying(false);
    const std::optional<QString> specification =
        content.iconSource && content.iconSource->iconName ? content.iconSource->iconName : content.iconName;
    const auto declared = content.iconSource ? content.iconSource->iconType : std::nullopt;
    const auto spec = PluginIcons::parse(specification, declared);
    if (spec && spec->kind == PluginIconType::lottie) {
        QString rest = spec->value;
        if (rest.startsWith(QStringLiteral("lottie:"), Qt::CaseInsensitive)) rest = rest.mid(7);
        rest = rest.trimmed();
        const auto data = rest.startsWith(QStringLiteral("data:")) ? PluginIcons::decodeDataURL(rest) : std::nullopt;
        const QImage still = SymbolImages::image(QStringLiteral("play.circle"), 18, content.iconColor);
        m_iconView->configure(data, content.iconSource->lottieStillFrame, content.iconSource->iconScale, still,
                              content.title, false);
        return;
    }
    double scale = 1.0;
    if (content.iconSource && content.iconSource->iconScale && std::isfinite(*content.iconSource->iconScale))
        scale = std::clamp(*content.iconSource->iconScale, 0.5, 2.0);
    m_iconView->setCurrentIconScale(scale);
    m_iconView->updateIconSizeConstraints();
    QPointer<PluginIconRenderView> view = m_iconView;
    const PluginIcons::Image image =
        PluginIcons::resolve(nullptr, specification, declared, [view](const PluginIcons::Image& later) {
            if (view) view->showStaticImage(later.image, later.isTemplate);
        });
    m_iconView->showStaticImage(image.image, image.isTemplate);
}

void ClipboardPasteActionTableCellView::configure(const ClipboardPasteActionCellContent& content,
                                                  const Appearance& appearance)
{
    using Style = ClipboardPasteActionCellContent::Style;
    m_content = content;
    m_appearance = appearance;
    m_currentActionID = content.actionID;
    m_isHovered = false;
    m_isIconEditable = content.style == Style::action && content.isEditable;
    m_isIconHovered = false;
    m_baseTitle = content.title;
    m_container->tracksHover = content.isNavigable;

    m_titleLabel->setText(content.style == Style::action ? formatShortcutTriggerTitle(content.shortcut, content.title)
                                                         : content.title);
    m_subtitleLabel->setText(content.subtitle);
    m_titleLabel->setFont(cellFont(13, content.style == Style::empty ? QFont::DemiBold : QFont::Medium));
    m_subtitleLabel->setFont(cellFont(11, QFont::Normal));
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, cellTitleColor(appearance));
    m_titleLabel->setPalette(titlePalette);
    QPalette subtitlePalette = m_subtitleLabel->palette();
    subtitlePalette.setColor(QPalette::WindowText, cellSubtitleColor(appearance));
    m_subtitleLabel->setPalette(subtitlePalette);
    const int lines = content.style == Style::action ? 2 : 3;
    m_subtitleLabel->setMaximumHeight(m_subtitleLabel->fontMetrics().lineSpacing() * lines + 2);

    m_iconBackgroundView->setVisible(true);
    showIcon(content);
    m_iconView->setTintColor(content.iconColor);
    auto* square = static_cast<LayerWidget*>(m_iconBackgroundView);
    square->layer().backgroundColor = SystemColors::withAlpha(content.iconColor, 0.12);
    square->layer().borderColor = SystemColors::withAlpha(content.iconColor, 0.28);
    square->layerDidChange();

    const bool controls = content.style == Style::action && content.isEditable;
    m_enabledSwitch->setVisible(controls);
    m_enabledSwitch->setEnabled(content.isEditable);
    m_enabledSwitch->setChecked(content.isEnabled);
    m_shortcutRecorder->setShortcut(content.shortcut);
    m_shortcutRecorder->setVisible(controls);
    if (m_shortcutRecorder->isEnabled() && !content.isEditable) m_shortcutRecorder->stopRecording();
    m_shortcutRecorder->setEnabled(content.isEditable);

    std::optional<QString> message;
    if (content.shortcut && content.actionID && validateShortcutChange)
        message = validateShortcutChange(*content.actionID, content.shortcut);
    if (message) {
        m_shortcutRecorder->setValidationMessage(message);
        m_shortcutRecorder->setToolTip(*message);
        m_shortcutRecorder->updateAppearance();
    } else {
        clearValidation();
    }

    m_editButton->setVisible(content.isEditable);
    m_editButton->setEnabled(content.isEditable);
    m_deleteButton->setVisible(content.isEditable);
    m_deleteButton->setEnabled(content.isEditable);
    m_deleteButton->setContentTintColor(SystemColors::color(SystemColors::Name::red, appearance));
    m_editButton->setContentTintColor(cellSubtitleColor(appearance));

    QStringList spoken{content.title, content.subtitle};
    for (const auto& badge : content.badges) spoken << badge.text;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    updateIconEditOverlay(false);
    m_container->isHovered = false;
    m_container->updateAppearance();
}

void ClipboardPasteActionTableCellView::clearValidation()
{
    m_shortcutRecorder->setValidationMessage(std::nullopt);
    m_shortcutRecorder->setToolTip(QString());
    m_shortcutRecorder->updateAppearance();
}

void ClipboardPasteActionTableCellView::prepareForReuse()
{
    onEdit = {};
    onEditIcon = {};
    onDelete = {};
    onToggle = {};
    onShortcutChanged = {};
    validateShortcutChange = {};
    m_currentActionID.reset();
    m_content.reset();
    m_isHovered = m_isIconEditable = m_isIconHovered = false;
    m_baseTitle.clear();
    m_iconView->setLottiePlaying(false);
    m_shortcutRecorder->setShortcut(std::nullopt);
    clearValidation();
    updateIconEditOverlay(false);
}

void ClipboardPasteActionTableCellView::updateIconEditOverlay(bool)
{
    QPalette palette = m_iconEditOverlayView->palette();
    palette.setColor(QPalette::Window, SystemColors::black(isDarkAppearance(m_appearance) ? 0.54 : 0.42));
    m_iconEditOverlayView->setPalette(palette);
    QPalette hint = m_iconEditHintLabel->palette();
    hint.setColor(QPalette::WindowText, Qt::white);
    m_iconEditHintLabel->setPalette(hint);
    m_iconBackgroundView->setToolTip(m_isIconEditable ? localized("Edit Icon") : QString());
    m_iconBackgroundView->setCursor(m_isIconEditable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const bool visible = m_isIconEditable && m_iconBackgroundView->isVisible();
    // The strip shows while the pointer is in the row.
    m_iconEditOverlayView->setVisible(visible && m_isHovered);
}

void ClipboardPasteActionTableCellView::shortcutRecorderDidChange(ShortcutRecorder* recorder,
                                                                  const ShortcutRecord& shortcut)
{
    if (recorder != m_shortcutRecorder || !m_currentActionID) return;
    const ShortcutRecord candidate = ShortcutRecord::normalized(shortcut, 0x1F0000, true).value_or(shortcut);
    if (validateShortcutChange)
        if (const auto message = validateShortcutChange(*m_currentActionID, candidate)) {
            m_shortcutRecorder->setValidationMessage(message);
            m_shortcutRecorder->setToolTip(*message);
            m_shortcutRecorder->updateAppearance();
            m_shortcutRecorder->presentValidationFeedback(*message, true);
            m_shortcutRecorder->playConflictShake();
            return;
        }
    clearValidation();
    m_shortcutRecorder->setShortcut(candidate);
    m_titleLabel->setText(formatShortcutTriggerTitle(candidate, m_baseTitle));
    if (onShortcutChanged) onShortcutChanged(*m_currentActionID, candidate);
}

void ClipboardPasteActionTableCellView::shortcutRecorderDidClear(ShortcutRecorder* recorder)
{
    if (recorder != m_shortcutRecorder || !m_currentActionID) return;
    clearValidation();
    m_titleLabel->setText(m_baseTitle);
    if (onShortcutChanged) onShortcutChanged(*m_currentActionID, std::nullopt);
}

void ClipboardPasteActionTableCellView::mousePressEvent(QMouseEvent* event)
{
    const QRect square(m_iconBackgroundView->mapTo(this, QPoint(0, 0)), m_iconBackgroundView->size());
    if (m_isIconEditable && square.contains(event->position().toPoint())) {
        if (onEditIcon && m_currentActionID) onEditIcon(*m_currentActionID);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ClipboardPasteActionTableCellView::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    updateIconEditOverlay(false);
    QWidget::enterEvent(event);
}

void ClipboardPasteActionTableCellView::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    m_isIconHovered = false;
    updateIconEditOverlay(false);
    m_iconView->setLottiePlaying(false);
    QWidget::leaveEvent(event);
}

bool ClipboardPasteActionTableCellView::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType() && m_content) {
        const Appearance now = AppearanceManager::effectiveAppearance(this);
        if (!(now == m_appearance)) {
            // Recolour only: the callbacks and the recorder's state stay.
            auto validate = std::move(validateShortcutChange);
            configure(*m_content, now);
            validateShortcutChange = std::move(validate);
        }
    }
    return QWidget::event(event);
}

void ClipboardPasteActionTableCellView::mouseMoveEvent(QMouseEvent* event)
{
    const QRect square(m_iconBackgroundView->mapTo(this, QPoint(0, 0)), m_iconBackgroundView->size());
    m_isIconHovered = m_isIconEditable && square.contains(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}
