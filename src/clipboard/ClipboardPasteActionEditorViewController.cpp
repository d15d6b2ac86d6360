#include "clipboard/ClipboardPasteActionEditorViewController.h"

#include "clipboard/model/ClipboardPasteActionModel.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/GlassPaddedButton.h"
#include "ui/PreferenceGlassListCellBackgroundView.h"
#include "ui/PreferenceSheetRootView.h"
#include "ui/PreferenceStyling.h"
#include "ui/PreferencesGlassButtonChrome.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Draft = ClipboardPasteActionDraftInputs;
namespace Limits = ClipboardPasteActionDraft;

QFont editorFont(double pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

// Labels remember their colour role, so an appearance change can recolour them.
const char* const editorColorRole = "quickPasteEditorColorRole";

QColor editorRoleColor(const QString& role, const Appearance& a)
{
    const bool dark = isDarkAppearance(a);
    if (role == QLatin1String("heading")) return dark ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94);
    if (role == QLatin1String("error")) return SystemColors::color(SystemColors::Name::red, a);
    return dark ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86);
}

QLabel* editorLabel(const QString& text, double pixels, QFont::Weight weight, const QColor& color,
                    const char* role = "caption")
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(editorFont(pixels, weight));
    label->setProperty(editorColorRole, QString::fromLatin1(role));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget* editorCaptioned(const QString& caption, QWidget* control, int width, const QColor& color)
{
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    stack->addWidget(editorLabel(caption, 11, QFont::DemiBold, color));
    control->setFixedWidth(width);
    stack->addWidget(control);
    return holder;
}

QWidget* editorRow(std::initializer_list<QWidget*> items)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignTop);
    row->addStretch(1);
    return holder;
}

void styleEditorButton(GlassPaddedButton* button, const QString& title, PreferencesGlassButtonProminence prominence,
                       const QFont& font, double minimumWidth, const Appearance& appearance)
{
    const auto chrome = PreferencesGlassButtonChrome::resolve(prominence, appearance, false);
    button->setText(title);
    button->setFont(font);
    button->layer().backgroundColor = chrome.backgroundColor;
    button->layer().borderColor = chrome.borderColor;
    button->layer().borderWidth = 0.5;
    button->layer().cornerRadius = 8;
    button->layer().shadowColor = chrome.shadowColor;
    button->layer().shadowOpacity = chrome.shadowOpacity;
    button->layerDidChange();
    button->setTitleColor(chrome.titleColor);
    button->setContentTintColor(chrome.titleColor);
    button->setContentPadding({5, 13, 5, 13});
    button->setMinimumHeightValue(30);
    button->setMinimumWidthValue(minimumWidth);
    button->setFixedHeight(28);
}

QLineEdit* editorNumberField()
{
    auto* field = new QLineEdit;
    field->setFont(editorFont(13, QFont::Normal));
    field->setFixedWidth(86);
    field->setMinimumHeight(28);
    return field;
}

QSpinBox* editorStepper(int maximum)
{
    auto* stepper = new QSpinBox;
    stepper->setRange(1, maximum);
    stepper->setSingleStep(1);
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    stepper->setFixedWidth(20);
    return stepper;
}

QWidget* editorFieldAndStepper(QLineEdit* field, QSpinBox* stepper)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(field, 0, Qt::AlignVCenter);
    row->addWidget(stepper, 0, Qt::AlignVCenter);
    return holder;
}

void selectByValue(QComboBox* popup, const QVariant& value)
{
    const int index = popup->findData(value);
    if (index >= 0) popup->setCurrentIndex(index);
}

std::optional<QString> selectedString(const QComboBox* popup)
{
    const QVariant data = popup->currentData();
    if (data.typeId() != QMetaType::QString) return std::nullopt;
    return data.toString();
}

}  // namespace

ClipboardPasteActionEditorViewController::ClipboardPasteActionEditorViewController(
    std::optional<ClipboardHistoryCombinedPasteAction> originalAction,
    QList<ClipboardHistoryCombinedPasteAction> existingActions,
    std::function<void(const ClipboardHistoryCombinedPasteAction&)> onSave, std::function<void()> onDelete,
    QList<ClipboardHistoryTagSummary> tagSummaries, QWidget* parent)
    : QWidget(parent),
      m_originalAction(std::move(originalAction)),
      m_existingActions(std::move(existingActions)),
      m_onSave(std::move(onSave)),
      m_onDelete(std::move(onDelete)),
      m_tagSummaries(std::move(tagSummaries))
{
    m_draftActionID = m_originalAction ? m_originalAction->id : Uuid::make();
    m_draftCreatedAt =
        m_originalAction ? m_originalAction->createdAt : double(Scheduler::shared().now().toMSecsSinceEpoch()) / 1000.0;
    beep = [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    };
    resize(580, 500);
    buildSheet();
    loadValues();
    refreshControlState();
}

void ClipboardPasteActionEditorViewController::buildSheet()
{
    const Appearance appearance = AppearanceManager::effectiveAppearance(this);
    const bool dark = isDarkAppearance(appearance);
    const QColor heading = dark ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94);
    const QColor caption = dark ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_root = new PreferenceGlassSheetRootView;
    outer->addWidget(m_root);
    auto* body = new QVBoxLayout(m_root->contentView());
    body->setContentsMargins(24, 24, 24, 20);
    body->setSpacing(0);

    m_titleLabel =
        editorLabel(m_originalAction ? localized("Edit Quick Paste Action") : localized("Add Quick Paste Action"), 17,
                    QFont::Bold, heading, "heading");
    m_subtitleLabel = editorLabel(localized("Give this action a name and choose what it pastes. Record or clear its "
                                            "shortcut from the action row in the list."),
                                  11.5, QFont::Normal, caption);
    m_subtitleLabel->setWordWrap(true);
    body->addWidget(m_titleLabel);
    body->addSpacing(5);
    body->addWidget(m_subtitleLabel);
    body->addSpacing(16);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_contentStack = new QWidget;
    m_contentStack->setAutoFillBackground(false);
    auto* cards = new QVBoxLayout(m_contentStack);
    cards->setContentsMargins(6, 0, 6, 0);
    cards->setSpacing(18);
    scroll->setWidget(m_contentStack);
    m_contentStack->setAutoFillBackground(false);  // setWidget turns it on
    body->addWidget(scroll, 1);
    body->addSpacing(18);

    auto makeCard = [&](int spacing) {
        auto* card = new PreferenceGlassListCellBackgroundView;
        card->tracksHover = false;
        auto* stack = new QVBoxLayout(card->contentView());
        stack->setContentsMargins(14, 12, 14, 12);
        stack->setSpacing(spacing);
        cards->addWidget(card);
        return stack;
    };

    QVBoxLayout* nameCard = makeCard(8);
    nameCard->addWidget(editorLabel(localized("Name"), 12, QFont::Bold, heading, "heading"));
    m_nameField = new QLineEdit;
    m_nameField->setFont(editorFont(13, QFont::Normal));
    m_nameField->setMinimumHeight(28);
    m_nameField->setPlaceholderText(localized("Auto name"));
    nameCard->addWidget(m_nameField);

    QVBoxLayout* pasteCard = makeCard(12);
    pasteCard->addWidget(editorLabel(localized("Paste"), 12, QFont::Bold, heading, "heading"));
    m_kind = new CustomSegmentedControl(
        {displayName(ClipboardPasteActionKind::combined), displayName(ClipboardPasteActionKind::singleItem)},
        CustomSegmentedControl::ControlStyle::option);
    m_kind->setUseTransparentTrackStyle(true);
    m_kind->setSegmentWidthMode(CustomSegmentedControl::SegmentWidthMode::equal);
    m_kind->setSegmentAccessibilityIdentifiers(
        {QStringLiteral("clipboardPasteAction.kind.combined"), QStringLiteral("clipboardPasteAction.kind.singleItem")});
    pasteCard->addWidget(editorCaptioned(localized("Type"), m_kind, 360, caption));

    m_sourceFilterPopup = new QComboBox;
    for (auto filter : allCases<ClipboardPasteActionSourceFilter>())
        m_sourceFilterPopup->addItem(displayName(filter), toString(filter));
    m_tagPopup = new QComboBox;
    for (const auto& summary : m_tagSummaries) m_tagPopup->addItem(summary.tag.name, summary.tag.id);
    if (m_tagSummaries.isEmpty()) m_tagPopup->addItem(localized("No Tags"));
    m_tagFieldStack = editorCaptioned(localized("Tag"), m_tagPopup, 188, caption);
    pasteCard->addWidget(
        editorRow({editorCaptioned(localized("Source"), m_sourceFilterPopup, 188, caption), m_tagFieldStack}));

    m_fixedCountPopup = new QComboBox;
    for (int n : quickPasteFixedCountPresets)
        m_fixedCountPopup->addItem(localizedFormat("%1 Items", {QString::number(n)}), n);
    m_fixedCountPopup->insertSeparator(m_fixedCountPopup->count());
    m_fixedCountPopup->addItem(localized("Custom..."), QStringLiteral("custom"));
    m_customFixedCountField = editorNumberField();
    m_customFixedCountStepper = editorStepper(int(Limits::customCountMaximum));
    m_customFixedCountFieldStack =
        editorCaptioned(localized("Custom Count"),
                        editorFieldAndStepper(m_customFixedCountField, m_customFixedCountStepper), 132, caption);
    m_orderPopup = new QComboBox;
    m_orderPopup->addItem(localized("Copy Time: Oldest First"), QStringLiteral("forward"));
    m_orderPopup->addItem(localized("Copy Time: Newest First"), QStringLiteral("reverse"));
    m_formatPopup = new QComboBox;
    for (auto format : allCases<ClipboardHistoryCombinedPasteFormat>())
        m_formatPopup->addItem(CombinedPasteDisplay::displayName(format), toString(format));
    m_combinedOptionsStack = new QWidget;
    auto* combined = new QVBoxLayout(m_combinedOptionsStack);
    combined->setContentsMargins(0, 0, 0, 0);
    combined->setSpacing(10);
    combined->addWidget(editorRow(
        {editorCaptioned(localized("Count"), m_fixedCountPopup, 122, caption), m_customFixedCountFieldStack}));
    combined->addWidget(editorRow({editorCaptioned(localized("Order"), m_orderPopup, 132, caption),
                                   editorCaptioned(localized("Format"), m_formatPopup, 170, caption)}));
    pasteCard->addWidget(m_combinedOptionsStack);

    m_itemPositionPopup = new QComboBox;
    for (auto position : allCases<ClipboardPasteActionItemPosition>())
        m_itemPositionPopup->addItem(displayName(position), toString(position));
    m_customItemIndexField = editorNumberField();
    m_customItemIndexField->setPlaceholderText(localized("Item number"));
    m_customItemIndexStepper = editorStepper(int(Limits::customItemNumberMaximum));
    m_customItemIndexFieldStack = editorCaptioned(
        localized("Custom"), editorFieldAndStepper(m_customItemIndexField, m_customItemIndexStepper), 132, caption);
    m_singleItemOptionsStack =
        editorRow({editorCaptioned(localized("Item"), m_itemPositionPopup, 210, caption), m_customItemIndexFieldStack});
    pasteCard->addWidget(m_singleItemOptionsStack);

    m_validationLabel =
        editorLabel(QString(), 11, QFont::Medium, SystemColors::color(SystemColors::Name::red, appearance), "error");
    m_validationLabel->setWordWrap(true);
    m_validationLabel->hide();
    pasteCard->addWidget(m_validationLabel);
    cards->addStretch(1);

    for (QComboBox* popup :
         {m_sourceFilterPopup, m_tagPopup, m_fixedCountPopup, m_orderPopup, m_formatPopup, m_itemPositionPopup})
        stylePreferenceGlassPopUpButton(popup, std::nullopt, appearance);

    m_deleteButton = new GlassPaddedButton;
    m_cancelButton = new GlassPaddedButton;
    m_saveButton = new GlassPaddedButton;
    styleEditorButton(m_deleteButton, localized("Delete"), PreferencesGlassButtonProminence::destructive,
                      editorFont(12, QFont::Medium), 76, appearance);
    styleEditorButton(m_cancelButton, localized("Cancel"), PreferencesGlassButtonProminence::secondary,
                      editorFont(12, QFont::Medium), 76, appearance);
    styleEditorButton(m_saveButton, localized("Save"), PreferencesGlassButtonProminence::primary,
                      editorFont(13, QFont::DemiBold), 82, appearance);
    m_saveButton->setShortcut(QKeySequence(Qt::Key_Return));
    m_deleteButton->setVisible(bool(m_onDelete));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(10);
    buttons->addWidget(m_saveButton);
    body->addLayout(buttons);
    m_root->priorityHitTestViews = {m_nameField,
                                    m_kind,
                                    m_fixedCountPopup,
                                    m_customFixedCountField,
                                    m_customFixedCountStepper,
                                    m_itemPositionPopup,
                                    m_customItemIndexField,
                                    m_customItemIndexStepper,
                                    m_sourceFilterPopup,
                                    m_tagPopup,
                                    m_orderPopup,
                                    m_formatPopup,
                                    m_deleteButton,
                                    m_cancelButton,
                                    m_saveButton};

    QPointer<ClipboardPasteActionEditorViewController> self = this;
    auto refresh = [self] {
        if (self && !self->m_loading) self->refreshControlState();
    };
    connect(m_nameField, &QLineEdit::textChanged, this, refresh);
    m_kind->selectionChanged = [refresh](int) { refresh(); };
    connect(m_fixedCountPopup, qOverload<int>(&QComboBox::activated), this, [this] { fixedCountChanged(); });
    connect(m_customFixedCountField, &QLineEdit::editingFinished, this, [this] { customFixedCountFieldChanged(); });
    connect(m_customFixedCountStepper, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        if (m_loading) return;
        setCustomFixedCount(value);
        refreshControlState();
    });
    connect(m_customItemIndexField, &QLineEdit::editingFinished, this, [this] { customItemIndexFieldChanged(); });
    connect(m_customItemIndexStepper, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        if (m_loading) return;
        setCustomItemIndex(value);
        refreshControlState();
    });
    for (QComboBox* popup : {m_sourceFilterPopup, m_itemPositionPopup, m_tagPopup, m_orderPopup, m_formatPopup})
        connect(popup, qOverload<int>(&QComboBox::currentIndexChanged), this, refresh);
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { saveTapped(); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteTapped(); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { cancelTapped(); });
}

void ClipboardPasteActionEditorViewController::loadValues()
{
    m_loading = true;
    ClipboardHistoryCombinedPasteAction action;
    action.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    action.isUserConfigured = true;
    if (m_originalAction) action = *m_originalAction;
    m_nameField->setText(action.name.value_or(QString()));
    m_kind->setSelectedSegment(action.kind == ClipboardPasteActionKind::singleItem ? 1 : 0);
    const qint64 count = action.fixedCount ? std::clamp<qint64>(*action.fixedCount, 1, 50000) : 3;
    setCustomFixedCount(count);
    if (count >= 1 && count <= 10)
        selectByValue(m_fixedCountPopup, int(count));
    else
        selectByValue(m_fixedCountPopup, QStringLiteral("custom"));
    selectByValue(m_itemPositionPopup, toString(action.itemPosition));
    using Position = ClipboardPasteActionItemPosition;
    if (action.itemPosition == Position::last || action.itemPosition == Position::custom)
        setCustomItemIndex(customItemNumber(action));
    else
        setCustomItemIndex(int(action.itemPosition) + 1);
    selectByValue(m_sourceFilterPopup, toString(action.sourceFilter));
    selectByValue(m_orderPopup, toString(action.order));
    selectByValue(m_formatPopup, toString(action.format));
    if (action.sourceTagID) selectByValue(m_tagPopup, *action.sourceTagID);
    m_loading = false;
}

void ClipboardPasteActionEditorViewController::setCustomFixedCount(qint64 count)
{
    const qint64 clamped = std::clamp(count, Limits::customCountMinimum, Limits::customCountMaximum);
    const bool loading = m_loading;
    m_loading = true;
    m_customFixedCountField->setText(QString::number(clamped));
    m_customFixedCountStepper->setValue(int(clamped));
    m_loading = loading;
}

void ClipboardPasteActionEditorViewController::setCustomItemIndex(qint64 index)
{
    const qint64 clamped = std::clamp(index, Limits::customItemNumberMinimum, Limits::customItemNumberMaximum);
    const bool loading = m_loading;
    m_loading = true;
    m_customItemIndexField->setText(QString::number(clamped));
    m_customItemIndexStepper->setValue(int(clamped));
    m_loading = loading;
}

ClipboardPasteActionDraftInputs ClipboardPasteActionEditorViewController::draftInputs() const
{
    Draft in;
    in.draftActionID = m_draftActionID;
    in.draftCreatedAt = m_draftCreatedAt;
    in.originalAction = m_originalAction;
    in.existingActions = m_existingActions;
    in.nameText = m_nameField->text();
    in.kindSegment = m_kind->selectedSegment();
    const QVariant count = m_fixedCountPopup->currentData();
    in.customCountSelected = count.typeId() == QMetaType::QString && count.toString() == QLatin1String("custom");
    in.fixedCountItem = count.typeId() == QMetaType::Int ? std::optional<int>(count.toInt()) : std::nullopt;
    in.customCountText = m_customFixedCountField->text();
    in.positionValue = selectedString(m_itemPositionPopup);
    in.customItemNumberText = m_customItemIndexField->text();
    in.sourceValue = selectedString(m_sourceFilterPopup);
    in.tagID = selectedString(m_tagPopup);
    in.orderValue = selectedString(m_orderPopup);
    in.formatValue = selectedString(m_formatPopup);
    return in;
}

void ClipboardPasteActionEditorViewController::refreshControlState()
{
    const Draft in = draftInputs();
    const ClipboardHistoryCombinedPasteAction draft = Limits::makeDraftAction(in);
    const bool single = draft.kind == ClipboardPasteActionKind::singleItem;
    const bool customCount = !single && in.customCountSelected;
    const bool customIndex = single && draft.itemPosition == ClipboardPasteActionItemPosition::custom;
    const bool tag = draft.sourceFilter == ClipboardPasteActionSourceFilter::tag;

    m_nameField->setPlaceholderText(generatedTitle(draft));
    m_customFixedCountStepper->setMaximum(int(Limits::customCountMaximum));
    m_customFixedCountField->setPlaceholderText(localizedFormat("1-%1", {QString::number(Limits::customCountMaximum)}));
    m_customFixedCountField->setToolTip(localizedFormat("Enter 1-%1.", {QString::number(Limits::customCountMaximum)}));

    m_fixedCountPopup->setEnabled(!single);
    m_orderPopup->setEnabled(!single);
    m_formatPopup->setEnabled(!single);
    m_customFixedCountField->setEnabled(customCount);
    m_customFixedCountStepper->setEnabled(customCount);
    m_itemPositionPopup->setEnabled(single);
    m_customItemIndexField->setEnabled(customIndex);
    m_customItemIndexStepper->setEnabled(customIndex);
    m_tagPopup->setEnabled(tag && !m_tagSummaries.isEmpty());

    m_combinedOptionsStack->setHidden(single);
    m_customFixedCountFieldStack->setHidden(!customCount);
    m_singleItemOptionsStack->setHidden(!single);
    m_customItemIndexFieldStack->setHidden(!customIndex);
    m_tagFieldStack->setHidden(!tag);

    const auto message = Limits::validationMessage(in);
    m_validationLabel->setText(message.value_or(QString()));
    m_validationLabel->setVisible(message.has_value());
    m_saveButton->setEnabled(!message);
    QPointer<ClipboardPasteActionEditorViewController> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self) self->resizeToFitContent();
    });
}

void ClipboardPasteActionEditorViewController::resizeToFitContent()
{
    const int fitting = m_contentStack->sizeHint().height();
    const int height = std::clamp(fitting + 158, 440, 610);
    if (std::abs(this->height() - height) > 0) {
        const QPoint top = window() == this ? geometry().topLeft() : pos();
        resize(580, height);
        if (window() == this) move(top);
    }
}

bool ClipboardPasteActionEditorViewController::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType()) {
        const Appearance appearance = AppearanceManager::effectiveAppearance(this);
        for (QLabel* label : findChildren<QLabel*>()) {
            const QVariant role = label->property(editorColorRole);
            if (!role.isValid()) continue;
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, editorRoleColor(role.toString(), appearance));
            label->setPalette(palette);
        }
        for (QComboBox* popup : findChildren<QComboBox*>())
            stylePreferenceGlassPopUpButton(popup, std::nullopt, appearance);
        styleEditorButton(m_deleteButton, localized("Delete"), PreferencesGlassButtonProminence::destructive,
                          editorFont(12, QFont::Medium), 76, appearance);
        styleEditorButton(m_cancelButton, localized("Cancel"), PreferencesGlassButtonProminence::secondary,
                          editorFont(12, QFont::Medium), 76, appearance);
        styleEditorButton(m_saveButton, localized("Save"), PreferencesGlassButtonProminence::primary,
                          editorFont(13, QFont::DemiBold), 82, appearance);
    }
    return QWidget::event(event);
}

void ClipboardPasteActionEditorViewController::fixedCountChanged()
{
    const QVariant data = m_fixedCountPopup->currentData();
    if (data.typeId() == QMetaType::Int)
        setCustomFixedCount(data.toInt());
    else if (!Limits::isCustomFixedCountValid(draftInputs()))
        setCustomFixedCount(Limits::defaultCount);
    refreshControlState();
}

void ClipboardPasteActionEditorViewController::customFixedCountFieldChanged()
{
    setCustomFixedCount(Limits::currentFixedCount(draftInputs()));
    refreshControlState();
}

void ClipboardPasteActionEditorViewController::customItemIndexFieldChanged()
{
    setCustomItemIndex(Limits::currentCustomItemIndex(draftInputs()));
    refreshControlState();
}

void ClipboardPasteActionEditorViewController::saveTapped()
{
    const Draft in = draftInputs();
    if (Limits::validationMessage(in)) {
        if (beep) beep();
        refreshControlState();
        return;
    }
    if (m_onSave) m_onSave(Limits::makeDraftAction(in));
    dismiss();
}

void ClipboardPasteActionEditorViewController::deleteTapped()
{
    if (m_onDelete) m_onDelete();
    dismiss();
}

void ClipboardPasteActionEditorViewController::cancelTapped()
{
    dismiss();
}

void ClipboardPasteActionEditorViewController::dismiss()
{
    if (onDismiss) onDismiss();
    close();
}
