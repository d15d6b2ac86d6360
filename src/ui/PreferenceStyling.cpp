#include "ui/PreferenceStyling.h"

#include "ui/Colors.h"
#include "ui/KitButton.h"
#include "ui/PreferenceCenteredTextFieldCell.h"
#include "ui/PreferenceGlassIconButton.h"
#include "ui/PreferencesGlassButtonChrome.h"

#include "foundation/Localization.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using SystemColors::rgb;
using SystemColors::white;

namespace {
const char* const kConstraintsProperty = "quivyxPreferenceSizeConstraints";

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void storeConstraints(QWidget* view, const QList<PreferenceSizeConstraint>& list)
{
    QVariantList v;
    for (const auto& c : list)
        v.append(QVariantMap{{QStringLiteral("id"), c.identifier},
                             {QStringLiteral("anchor"), int(c.anchor)},
                             {QStringLiteral("relation"), int(c.relation)},
                             {QStringLiteral("constant"), c.constant}});
    view->setProperty(kConstraintsProperty, v);
    // Apply: the widget's size limits are the union of its named constraints.
    view->setMinimumSize(0, 0);
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (const auto& c : list) {
        const int k = int(std::round(c.constant));
        if (c.anchor == PreferenceSizeConstraint::Anchor::width) {
            if (c.relation == PreferenceSizeConstraint::Relation::equal)
                view->setFixedWidth(k);
            else
                view->setMinimumWidth(k);
        } else {
            if (c.relation == PreferenceSizeConstraint::Relation::equal)
                view->setFixedHeight(k);
            else
                view->setMinimumHeight(k);
        }
    }
}

void applyLayerToButton(QAbstractButton* button, const LayerStyle& style, const QColor& tint, const QColor& title)
{
    if (auto* kit = qobject_cast<KitButton*>(button)) {
        kit->layer() = style;
        kit->setContentTintColor(tint);
        if (title.isValid()) kit->setTitleColor(title);
        kit->layerDidChange();
        return;
    }
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: %1; border: 0.5px solid %2; border-radius: "
                                         "%3px; color: %4; padding: 0 10px; }")
                              .arg(css(style.backgroundColor), css(style.borderColor))
                              .arg(style.cornerRadius)
                              .arg(css(title.isValid() ? title : tint)));
}
}  // namespace

QList<PreferenceSizeConstraint> preferenceSizeConstraints(const QWidget* view)
{
    QList<PreferenceSizeConstraint> out;
    if (!view) return out;
    for (const QVariant& v : view->property(kConstraintsProperty).toList()) {
        const QVariantMap m = v.toMap();
        out.append({m.value(QStringLiteral("id")).toString(),
                    PreferenceSizeConstraint::Anchor(m.value(QStringLiteral("anchor")).toInt()),
                    PreferenceSizeConstraint::Relation(m.value(QStringLiteral("relation")).toInt()),
                    m.value(QStringLiteral("constant")).toDouble()});
    }
    return out;
}

std::optional<PreferenceSizeConstraint> preferenceSizeConstraint(const QWidget* view, const QString& identifier)
{
    for (const auto& c : preferenceSizeConstraints(view))
        if (c.identifier == identifier) return c;
    return std::nullopt;
}

void setPreferenceSizeConstraint(QWidget* view, const QString& identifier, PreferenceSizeConstraint::Anchor anchor,
                                 double constant, PreferenceSizeConstraint::Relation relation)
{
    if (!view) return;
    auto list = preferenceSizeConstraints(view);
    for (auto& c : list) {
        if (c.identifier == identifier) {
            c.constant = constant;
            storeConstraints(view, list);
            return;
        }
    }
    list.append({identifier, anchor, relation, constant});
    storeConstraints(view, list);
}

void removePreferenceSizeConstraint(QWidget* view, const QString& identifier)
{
    auto list = preferenceSizeConstraints(view);
    list.removeIf([&](const PreferenceSizeConstraint& c) { return c.identifier == identifier; });
    storeConstraints(view, list);
}

void ensurePreferenceActionButtonSizeConstraints(QWidget* button)
{
    using namespace PreferenceSizeConstraintIdentifiers;
    if (!preferenceSizeConstraint(button, actionMinWidth))
        setPreferenceSizeConstraint(button, actionMinWidth, PreferenceSizeConstraint::Anchor::width, 82,
                                    PreferenceSizeConstraint::Relation::greaterOrEqual);
    if (!preferenceSizeConstraint(button, actionHeight))
        setPreferenceSizeConstraint(button, actionHeight, PreferenceSizeConstraint::Anchor::height, 30);
}

QColor resolvePreferenceGlassFieldFillColor(const Appearance& a)
{
    if (AppearanceManager::reduceTransparency()) return KitColors::reduceTransparencySolid(a);
    return white(isDarkAppearance(a) ? 0.06 : 0.54);
}

namespace PreferenceTextColors {
QColor placeholder(const Appearance& a)
{
    return isDarkAppearance(a) ? white(0.74) : rgb(107, 120, 141, 0.74);
}
QColor fieldBorder(const Appearance& a)
{
    return white(isDarkAppearance(a) ? 0.105 : 0.72);
}
}  // namespace PreferenceTextColors

void stylePreferenceGlassTextField(QLineEdit* field, std::optional<double> width, bool alignsRight, const Appearance& a)
{
    field->setFont(pixelFont(13, QFont::Medium));
    field->setAlignment((alignsRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    installPreferenceCenteredTextFieldCell(field);
    field->setStyleSheet(
        QStringLiteral(
            "QLineEdit { background: %1; border: 0.5px solid %2; border-radius: 10px; color: %3; padding: 0 8px; }")
            .arg(css(resolvePreferenceGlassFieldFillColor(a)), css(PreferenceTextColors::fieldBorder(a)),
                 css(KitColors::strongText(a))));
    if (!field->placeholderText().isEmpty()) {
        QPalette p = field->palette();
        p.setColor(QPalette::PlaceholderText, PreferenceTextColors::placeholder(a));
        field->setPalette(p);
    }
    using namespace PreferenceSizeConstraintIdentifiers;
    setPreferenceSizeConstraint(field, textFieldHeight, PreferenceSizeConstraint::Anchor::height, 30);
    if (width) setPreferenceSizeConstraint(field, textFieldWidth, PreferenceSizeConstraint::Anchor::width, *width);
}

void stylePreferenceGlassPopUpButton(QComboBox* popup, std::optional<double> width, const Appearance& a)
{
    popup->setFont(pixelFont(13, QFont::Medium));
    popup->setFrame(false);
    popup->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; border: 0.5px solid %2; border-radius: 10px; color: %3; padding: 0 10px; }"
            "QComboBox::drop-down { border: none; width: 18px; }")
            .arg(css(resolvePreferenceGlassFieldFillColor(a)), css(PreferenceTextColors::fieldBorder(a)),
                 css(KitColors::strongText(a))));
    using namespace PreferenceSizeConstraintIdentifiers;
    setPreferenceSizeConstraint(popup, popupHeight, PreferenceSizeConstraint::Anchor::height, 30);
    if (width) setPreferenceSizeConstraint(popup, popupWidth, PreferenceSizeConstraint::Anchor::width, *width);
}

void stylePreferenceGlassIconButton(QAbstractButton* button, const Appearance& a, double cornerRadius)
{
    LayerStyle s;
    s.cornerRadius = cornerRadius;
    s.borderWidth = 0.5;
    s.backgroundColor = resolvePreferenceGlassFieldFillColor(a);
    s.borderColor = PreferenceTextColors::fieldBorder(a);
    s.shadowOpacity = 0;
    applyLayerToButton(button, s, KitColors::iconTint(a), QColor());
}

void stylePreferenceGlassActionButton(QAbstractButton* button, bool isPrimary)
{
    const Appearance a = AppearanceManager::effectiveAppearance(button);
    button->setFont(pixelFont(13, isPrimary ? QFont::DemiBold : QFont::Medium));
    const auto chrome = PreferencesGlassButtonChrome::resolve(
        isPrimary ? PreferencesGlassButtonProminence::primary : PreferencesGlassButtonProminence::secondary, a, false);
    LayerStyle s;
    s.cornerRadius = 7;
    s.borderWidth = 0.5;
    s.shadowColor = chrome.shadowColor;
    s.shadowOpacity = chrome.shadowOpacity;
    s.shadowOffset = chrome.shadowOffset;
    s.shadowRadius = chrome.shadowRadius;
    ensurePreferenceActionButtonSizeConstraints(button);
    s.backgroundColor = chrome.backgroundColor;
    s.borderColor = chrome.borderColor;
    applyLayerToButton(button, s, chrome.titleColor, chrome.titleColor);
}

QLabel* makePreferenceCaptionLabel(const QString& text)
{
    auto* l = new QLabel(text.toUpper());
    l->setTextFormat(Qt::PlainText);
    l->setFont(pixelFont(11, QFont::Medium));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, KitColors::mutedText(AppearanceManager::applicationAppearance()));
    l->setPalette(p);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QWidget* makeControlWithUnitLabel(QWidget* control, const QString& unit)
{
    auto* label = new QLabel(unit);
    label->setTextFormat(Qt::PlainText);
    label->setFont(pixelFont(11));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, KitColors::mutedText(AppearanceManager::applicationAppearance()));
    label->setPalette(p);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(control, 0, Qt::AlignVCenter);
    l->addWidget(label, 0, Qt::AlignVCenter);
    return w;
}

QWidget* makePreferenceControlRow(const QString& title, const std::optional<QString>& subtitle, QWidget* control)
{
    const Appearance a = AppearanceManager::applicationAppearance();
    auto* titleLabel = new QLabel(title);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(pixelFont(13));
    QPalette tp = titleLabel->palette();
    tp.setColor(QPalette::WindowText, KitColors::strongText(a));
    titleLabel->setPalette(tp);
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget* textPart = titleLabel;
    if (subtitle && !subtitle->isEmpty()) {
        auto* sub = new QLabel(*subtitle);
        sub->setTextFormat(Qt::PlainText);
        sub->setFont(pixelFont(10));
        sub->setWordWrap(true);
        sub->setMaximumHeight(QFontMetrics(sub->font()).lineSpacing() * 2);
        QPalette sp = sub->palette();
        sp.setColor(QPalette::WindowText, KitColors::secondaryText(a));
        sub->setPalette(sp);
        textPart = new QWidget;
        auto* v = new QVBoxLayout(textPart);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        v->addWidget(titleLabel);
        v->addWidget(sub);
    }
    control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(textPart, 1, Qt::AlignVCenter);
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

std::pair<QWidget*, PreferenceGlassIconButton*> makePreferenceSheetHeader(const QString& title,
                                                                          std::function<void()> closeAction)
{
    const Appearance a = AppearanceManager::applicationAppearance();
    auto* titleLabel = new QLabel(title);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(pixelFont(19, QFont::DemiBold));
    QPalette tp = titleLabel->palette();
    tp.setColor(QPalette::WindowText, KitColors::strongText(a));
    titleLabel->setPalette(tp);
    auto* close = new PreferenceGlassIconButton;
    close->setSymbol(QStringLiteral("xmark"), 12, SymbolImages::Weight::semibold, localized("Close"));
    close->updateAppearance();
    if (closeAction) QObject::connect(close, &QAbstractButton::clicked, close, [closeAction] { closeAction(); });
    close->setFixedSize(28, 28);
    auto* container = new QWidget;
    auto* h = new QHBoxLayout(container);
    h->setContentsMargins(24, 22, 24, 8);
    h->setSpacing(8);
    h->addWidget(titleLabel, 0, Qt::AlignVCenter);
    h->addStretch(1);
    h->addWidget(close, 0, Qt::AlignVCenter);
    return {container, close};
}

QFont pixelFont(int px, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}
