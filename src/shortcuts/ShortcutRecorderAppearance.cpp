// The look of the shortcut recorder: subviews, style presets, label texts and colours, frame
// colours in light and dark, the clear and help buttons and the intrinsic size.
#include <QFontMetricsF>
#include <QPainter>

#include "foundation/Localization.h"
#include "platform/LocalKeyMonitor.h"
#include "shortcuts/ShortcutHelpButton.h"
#include "shortcuts/ShortcutRecorder.h"
#include "ui/KitButton.h"
#include "ui/SymbolImages.h"

using SystemColors::Name;

namespace {
QFont labelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

QColor strongColor(bool dark)
{
    return dark ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94);
}
QColor mediumColor(bool dark)
{
    return dark ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86);
}
QColor weakColor(bool dark)
{
    return dark ? SystemColors::white(0.52) : SystemColors::rgb(107, 120, 141, 0.78);
}
QColor clearTint(bool dark)
{
    return dark ? SystemColors::white(0.68) : SystemColors::rgb(77, 91, 112, 0.82);
}

// The keyboard symbol of the trigger editors' style, tinted by the recorder.
class KeyboardIconView : public QWidget {
public:
    KeyboardIconView(QWidget* parent, const QColor* tint) : QWidget(parent), m_tint(tint)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double side = std::min(width(), height());
        if (side <= 0) return;
        QPainter painter(this);
        const QImage image = SymbolImages::image(QStringLiteral("keyboard"), side, *m_tint, devicePixelRatioF());
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        const double scale = std::min({1.0, width() / size.width(), height() / size.height()});
        const QSizeF drawn = size * scale;
        painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                          image);
    }

private:
    const QColor* m_tint;
};
}  // namespace

// MARK: Label

ShortcutRecorderLabel::ShortcutRecorderLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(labelFont(11));
}

void ShortcutRecorderLabel::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

void ShortcutRecorderLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void ShortcutRecorderLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

int ShortcutRecorderLabel::fittingWidth() const
{
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 4;
}

QSize ShortcutRecorderLabel::sizeHint() const
{
    return {fittingWidth(), int(std::ceil(QFontMetricsF(font()).height()))};
}

void ShortcutRecorderLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    painter.setFont(font());
    const QRectF area = QRectF(rect()).adjusted(2, 0, -2, 0);
    const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, area.width());
    painter.drawText(area, int(m_alignment | Qt::AlignVCenter), shown);
}

// MARK: Recorder

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : LayerWidget(parent), m_helpText(defaultHelpText())
{
    setFocusPolicy(Qt::StrongFocus);
    m_keyboardIconView = new KeyboardIconView(this, &m_keyboardIconTint);
    m_label = new ShortcutRecorderLabel(this);
    m_clearButton = new KitButton(this);
    m_clearButton->setSymbol(QStringLiteral("xmark.circle"), 12, SymbolImages::Weight::regular, localized("Clear"));
    m_clearButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_clearButton->setContentTintColor(clearTint(isDarkAppearance(AppearanceManager::applicationAppearance())));
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_helpButton = new ShortcutHelpButton(this);
    m_helpButton->hide();
    setUpSubviews();
}

bool ShortcutRecorder::isDark() const
{
    return isDarkAppearance(this);
}

void ShortcutRecorder::setUpSubviews()
{
    layer().cornerRadius = 6;
    layer().borderWidth = 1;
    m_keyboardIconView->stackUnder(m_label);
    m_clearButton->raise();
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { clearRecording(); });
    m_helpButton->helpText = m_helpText;
    m_clearButtonDefaultImage = m_clearButton->symbolName();
    m_helpButtonDefaultImage = m_helpButton->symbolName();
    for (KitButton* button : {static_cast<KitButton*>(m_clearButton), static_cast<KitButton*>(m_helpButton)}) {
        button->show();
        button->setAlphaValue(0);
        button->setEnabled(false);
        button->setSymbol(QString());
    }
    m_iconLeading = m_iconWidth = m_iconHeight = 0;
    m_labelLeadingToIcon = false;
    m_clearWidth = 12;
    m_helpWidth = 0;
    applyStylePreset();
    updateLabel();
    updateAppearance();
    applyToolTip();
}

void ShortcutRecorder::applyStylePreset()
{
    const bool modal = m_stylePreset == StylePreset::triggerModal;
    layer().cornerRadius = m_stylePreset == StylePreset::standard           ? 6
                           : m_stylePreset == StylePreset::preferenceInline ? 7
                                                                            : 0;
    m_label->setFont(labelFont(modal ? 13 : 11));
    m_label->setAlignment(modal ? Qt::AlignLeft : Qt::AlignHCenter);
    m_keyboardIconView->setVisible(modal);
    m_iconLeading = 0;
    m_iconWidth = modal ? 20 : 0;
    m_iconHeight = modal ? 20 : 0;
    m_labelLeadingToIcon = modal;
    layoutSubviews();
    updateAccessoryButtons();
    updateAppearance();
}

void ShortcutRecorder::updateAccessoryButtons()
{
    const bool showsClear = m_isEnabled && !m_isRecording && m_shortcut &&
                            (m_stylePreset != StylePreset::triggerModal || m_showsClearButtonInTriggerModal);
    m_clearButton->setAlphaValue(showsClear ? 1 : 0);
    m_clearButton->setEnabled(showsClear);
    m_clearButton->setSymbol(showsClear ? m_clearButtonDefaultImage : QString(), 12, SymbolImages::Weight::regular,
                             localized("Clear"));
    m_clearWidth = showsClear ? 12 : 0;
    m_helpButton->helpText = m_helpText;
    m_helpButton->setAlphaValue(m_showsHelpButton ? 1 : 0);
    m_helpButton->setEnabled(m_showsHelpButton);
    m_helpButton->setSymbol(m_showsHelpButton ? m_helpButtonDefaultImage : QString(), 14, SymbolImages::Weight::regular,
                            localized("Shortcut help"));
    m_helpWidth = m_showsHelpButton ? 14 : 0;
    layoutSubviews();
}

void ShortcutRecorder::updateLabel()
{
    const bool dark = isDark();
    const bool m_inline = m_stylePreset == StylePreset::preferenceInline;
    QString text;
    QColor color;
    if (m_isRecording && m_modifierOnlyTrackingState.pendingShortcut) {
        text = m_modifierOnlyTrackingState.pendingShortcut->displayString();
        color = strongColor(dark);
    } else if (m_isRecording && m_shortcutTapTrackingState.pendingSequence) {
        text = m_shortcutTapTrackingState.pendingSequence->shortcut.withTapCount(1).displayString();
        color = strongColor(dark);
    } else if (m_isRecording) {
        text = m_stylePreset == StylePreset::triggerModal ? localized("Recording...") : localized("Type shortcut...");
        color = m_inline ? strongColor(dark) : mediumColor(dark);
    } else if (m_shortcut) {
        text = m_shortcut->displayString();
        color = strongColor(dark);
    } else {
        text = localized("Click to record");
        color = m_inline ? mediumColor(dark) : weakColor(dark);
    }
    if (m_validationMessage && !m_isRecording) color = SystemColors::color(Name::red, this);
    m_label->setText(text);
    m_label->setTextColor(color);
    updateAccessoryButtons();
    invalidateIntrinsicSize();
}

void ShortcutRecorder::updateAppearance()
{
    const bool dark = isDark();
    const QColor accent = AppearanceManager::accentColor();
    const QColor red = SystemColors::color(Name::red, this);
    auto tint = [&](Name darkName, Name lightName, double darkAlpha, double lightAlpha) {
        return SystemColors::withAlpha(SystemColors::color(dark ? darkName : lightName, this),
                                       dark ? darkAlpha : lightAlpha);
    };
    LayerStyle& style = layer();
    const bool m_inline = m_stylePreset == StylePreset::preferenceInline;
    if (m_stylePreset == StylePreset::triggerModal) {
        style.borderWidth = 0;
        style.borderColor = SystemColors::clear();
        style.backgroundColor = SystemColors::clear();
        m_keyboardIconTint = m_validationMessage ? red : m_isRecording ? accent : weakColor(dark);
    } else {
        if (m_validationMessage) {
            style.borderWidth = 1;
            style.borderColor = SystemColors::withAlpha(red, dark ? 0.58 : 0.42);
            style.backgroundColor =
                SystemColors::withAlpha(red, m_inline ? (dark ? 0.12 : 0.06) : (dark ? 0.16 : 0.08));
        } else if (m_isRecording) {
            style.borderWidth = m_inline ? 1.2 : 1.0;
            style.borderColor = m_inline ? tint(Name::orange, Name::pink, 0.6, 0.4) : accent;
            style.backgroundColor =
                m_inline ? tint(Name::orange, Name::pink, 0.2, 0.1) : SystemColors::withAlpha(accent, 0.1);
        } else if (!m_shortcut) {
            style.borderWidth = m_inline ? 1.1 : 1.0;
            style.borderColor = m_inline ? tint(Name::teal, Name::blue, 0.24, 0.2)
                                         : (dark ? SystemColors::white(0.16) : SystemColors::rgb(118, 157, 200, 0.32));
            style.backgroundColor =
                m_inline ? tint(Name::teal, Name::blue, 0.12, 0.06) : SystemColors::white(dark ? 0.085 : 0.72);
        } else {
            style.borderWidth = m_inline ? 1.1 : 1.0;
            style.borderColor = m_inline ? tint(Name::purple, Name::indigo, 0.46, 0.28)
                                         : SystemColors::withAlpha(accent, dark ? 0.3 : 0.22);
            style.backgroundColor = m_inline ? tint(Name::purple, Name::indigo, 0.2, 0.08)
                                             : SystemColors::withAlpha(accent, dark ? 0.14 : 0.07);
        }
        m_keyboardIconTint = SystemColors::clear();
    }
    m_clearButton->setContentTintColor(m_validationMessage ? red : clearTint(dark));
    layerDidChange();
    m_keyboardIconView->update();
    updateLabel();
}

void ShortcutRecorder::invalidateIntrinsicSize()
{
    updateGeometry();
    layoutSubviews();
    if (parentWidget()) parentWidget()->update();
}

QSize ShortcutRecorder::sizeHint() const
{
    const double iconPart = m_keyboardIconView->isVisible() || m_stylePreset == StylePreset::triggerModal ? 30 : 6;
    const double buttons = m_helpWidth + m_clearWidth;
    const double gap = (m_helpWidth > 0 || m_clearWidth > 0) ? 10 : 4;
    const double width = std::max(m_minimumIntrinsicWidth, m_label->fittingWidth() + iconPart + buttons + gap);
    return {int(std::ceil(width)), height() > 0 ? height() : 24};
}

void ShortcutRecorder::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    layoutSubviews();
}

void ShortcutRecorder::layoutSubviews()
{
    const double h = height();
    const double centerY = h / 2;
    m_keyboardIconView->setGeometry(
        QRectF(m_iconLeading, centerY - m_iconHeight / 2, m_iconWidth, m_iconHeight).toRect());
    const double clearRight = width() - 4;
    const QRectF clear(clearRight - m_clearWidth, centerY - 6, m_clearWidth, 12);
    const QRectF help(clear.left() - 4 - m_helpWidth, centerY - 7, m_helpWidth, 14);
    const double labelLeft = m_labelLeadingToIcon ? m_iconLeading + m_iconWidth + 10 : 6;
    const double labelRight = help.left() - 2;
    const double labelHeight = std::min(h, std::ceil(QFontMetricsF(m_label->font()).height()) + 2);
    m_clearButton->setGeometry(clear.toRect());
    m_helpButton->setGeometry(help.toRect());
    m_label->setGeometry(
        QRectF(labelLeft, centerY - labelHeight / 2, std::max(0.0, labelRight - labelLeft), labelHeight).toRect());
}
