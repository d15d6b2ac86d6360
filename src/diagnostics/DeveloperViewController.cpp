#include "diagnostics/DeveloperViewController.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "diagnostics/DiagnosticCheckupRegistry.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "diagnostics/events/DiagnosticSnapshotEvents.h"
#include "foundation/Localization.h"

namespace {

const QColor systemRed(255, 59, 48);

QColor accentColor(const QWidget* widget) { return widget->palette().color(QPalette::Highlight); }
QColor secondaryLabelColor(const QWidget* widget) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles) {
        if (text.contains(QString::fromUtf8(needle))) return true;
    }
    return false;
}
}  // namespace

DeveloperViewController::DeveloperViewController(QWidget* parent) : QWidget(parent) {
    resize(660, 460);

    recordingStatusLabel_ = new QLabel(this);
    QFont statusFont = recordingStatusLabel_->font();
    statusFont.setPixelSize(12);
    statusFont.setWeight(QFont::Medium);
    recordingStatusLabel_->setFont(statusFont);

    logTextView_ = new QPlainTextEdit(this);
    logTextView_->setReadOnly(true);
    logTextView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logTextView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    mono.setWeight(QFont::Normal);
    logTextView_->setFont(mono);

    auto label = [this](const char* text) { return new QLabel(localized(text), this); };
    auto checkbox = [this](const char* text, bool checked) {
        auto* box = new QCheckBox(localized(text), this);
        box->setChecked(checked);
        connect(box, &QCheckBox::toggled, this, &DeveloperViewController::filterDidChange);
        return box;
    };

    infoCheckbox_ = checkbox("Info", true);
    warningCheckbox_ = checkbox("Warning", true);
    errorCheckbox_ = checkbox("Error", true);
    triggerRulesCheckbox_ = checkbox("Trigger Rules", false);
    disabledDecisionsCheckbox_ = checkbox("Disabled / Ignored", false);
    searchField_ = new QLineEdit(this);
    searchField_->setPlaceholderText(localized("App, bundle, category, or text"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFixedWidth(220);
    connect(searchField_, &QLineEdit::textChanged, this, &DeveloperViewController::reloadData);
    connect(searchField_, &QLineEdit::returnPressed, this, &DeveloperViewController::filterDidChange);

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(10);
    levelRow->addStretch(1);
    levelRow->addWidget(label("Show Levels:"));
    levelRow->addWidget(infoCheckbox_);
    levelRow->addWidget(warningCheckbox_);
    levelRow->addWidget(errorCheckbox_);
    levelRow->addStretch(1);
    auto* focusRow = new QHBoxLayout;
    focusRow->setSpacing(10);
    focusRow->addStretch(1);
    focusRow->addWidget(label("Focus:"));
    focusRow->addWidget(triggerRulesCheckbox_);
    focusRow->addWidget(disabledDecisionsCheckbox_);
    focusRow->addWidget(searchField_);
    focusRow->addStretch(1);
    auto* filterStack = new QVBoxLayout;
    filterStack->setSpacing(8);
    filterStack->addLayout(levelRow);
    filterStack->addLayout(focusRow);

    auto button = [this](const QString& title, void (DeveloperViewController::*action)()) {
        auto* push = new QPushButton(title, this);
        connect(push, &QPushButton::clicked, this, action);
        return push;
    };
    recordButton_ = button(QString(), &DeveloperViewController::recordButtonClicked);
    clipboardSyncCheckupButton_ = button(localized("iCloud Checkup"), &DeveloperViewController::clipboardSyncCheckupClicked);
    clipboardSyncCheckupButton_->setToolTip(
        localized("Record clipboard history local database and CloudKit sync state, then run one manual sync. No clipboard "
           "content is logged."));
    copyButton_ = button(localized("Copy This Recording"), &DeveloperViewController::copyLogsClicked);
    refreshButton_ = button(localized("Refresh"), &DeveloperViewController::reloadData);
    clearButton_ = button(localized("Clear Logs"), &DeveloperViewController::clearLogsClicked);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch(1);
    for (QPushButton* push : {recordButton_, clipboardSyncCheckupButton_, copyButton_, refreshButton_, clearButton_})
        buttonRow->addWidget(push);
    buttonRow->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(0);
    root->addWidget(recordingStatusLabel_);
    root->addSpacing(8);
    root->addWidget(logTextView_, 1);
    root->addSpacing(12);
    root->addLayout(filterStack);
    root->addSpacing(12);
    root->addLayout(buttonRow);

    auto& center = NotificationCenter::defaultCenter();
    QPointer<DeveloperViewController> self(this);
    storeObservation_ = NotificationObservation(
        center, center.addObserver(InMemoryLogStore::didUpdateLogsNotification, [self](const Notification&) {
            if (self) self->reloadDataFromStoreUpdate();
        }));
    recordingObservation_ = NotificationObservation(
        center, center.addObserver(
                    DiagnosticRecording::didChangeNotification,
                    [self](const Notification&) {
                        if (self) self->diagnosticRecordingDidChange();
                    },
                    &DiagnosticRecording::shared()));

    updateRecordingControls();
}

DeveloperViewController::~DeveloperViewController() = default;

QString DeveloperViewController::searchText(const LogEntry& entry) {
    QStringList parts;
    parts << toString(entry.level);
    if (entry.sourceApp) parts << *entry.sourceApp;
    if (entry.sourceAppBundleID) parts << *entry.sourceAppBundleID;
    parts << entry.category << entry.message;
    if (entry.operationID) parts << *entry.operationID;
    parts << entry.function << entry.file;
    return parts.join(QLatin1Char(' ')).toLower();
}

bool DeveloperViewController::matchesTriggerRulesTopic(const LogEntry& entry) {
    static const QSet<QString> triggerCategories = {
        "d02", "d03", "approuting", "appdelegate", "eventmonitor", "gestureclassifier", "clipboardtrigger",
        "globalshortcutmanager", "carbonhotkeymanager"};
    const QString text = searchText(entry);
    if (triggerCategories.contains(entry.category.toLower()))
        return containsAny(text, {"trigger", "routing", "gesture", "shortcut", "clipboard", "bundle=", "手势", "快捷"});
    return containsAny(text, {"routing engine", "quick trigger", "clipboard trigger", "global shortcut", "carbon hotkey",
                              "trigger monitoring"});
}

bool DeveloperViewController::matchesDisabledTopic(const LogEntry& entry) {
    return containsAny(searchText(entry),
                       {"disabled", "ignored", "bypassed", "aborted", "outside", "no trigger path",
                        "standardtoolbarroutedisabled", "not enabled", "no config resolution", "outsidefrontmost", "禁用",
                        "忽略", "绕过", "未找到匹配的窗口"});
}

QString DeveloperViewController::formatLine(const LogEntry& entry) {
    QString source = entry.sourceApp ? *entry.sourceApp : QStringLiteral("System");
    if (entry.sourceAppBundleID && !entry.sourceAppBundleID->isEmpty()) source += QLatin1Char('/') + *entry.sourceAppBundleID;
    return entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" [") +
           toString(entry.level) + QStringLiteral("] [") + source + QStringLiteral("] [") + entry.category +
           QStringLiteral("] ") + entry.message;
}

QString DeveloperViewController::logText() const { return logTextView_->toPlainText(); }

void DeveloperViewController::reloadData() {
    const QList<LogEntry> all = InMemoryLogStore::shared().snapshot();
    const std::optional<QString> session = DiagnosticRecording::shared().lastSessionID();
    const QString query = searchField_->text().trimmed();
    const QString loweredQuery = query.toLower();
    const bool triggerFocus = triggerRulesCheckbox_->isChecked();
    const bool disabledFocus = disabledDecisionsCheckbox_->isChecked();

    QStringList lines;
    for (const LogEntry& entry : all) {
        if (session && entry.diagnosticSessionID != session) continue;
        if (!activeFilters_.contains(entry.level)) continue;
        if (triggerFocus || disabledFocus) {
            const bool passes = (triggerFocus && matchesTriggerRulesTopic(entry)) ||
                                (disabledFocus && matchesDisabledTopic(entry));
            if (!passes) continue;
        }
        if (!query.isEmpty() && !searchText(entry).contains(loweredQuery)) continue;
        lines << formatLine(entry);
    }
    logTextView_->setPlainText(lines.join(QLatin1Char('\n')));
    logTextView_->verticalScrollBar()->setValue(logTextView_->verticalScrollBar()->maximum());
}

void DeveloperViewController::reloadDataFromStoreUpdate() {
    if (window() && window()->isVisible()) reloadData();
}

void DeveloperViewController::copyLogsClicked() {
    QGuiApplication::clipboard()->setText(logTextView_->toPlainText());
}

void DeveloperViewController::clearLogsClicked() {
    InMemoryLogStore::shared().clear();
    reloadData();
}

void DeveloperViewController::recordButtonClicked() {
    auto& recording = DiagnosticRecording::shared();
    if (recording.isActive()) {
        // Logged first, so the line still belongs to the session it ends.
        DiagnosticSnapshotEvents::recordingStoppedByUser();
        recording.stop();
    } else {
        const QString session = recording.start();
        DiagnosticSnapshotEvents::recordingStarted(session);
    }
    updateRecordingControls();
    reloadData();
}

void DeveloperViewController::clipboardSyncCheckupClicked() {
    if (clipboardSyncCheckupRunning_) return;
    {
        const QSignalBlocker blockSearch(searchField_);
        searchField_->clear();
    }
    for (QCheckBox* box : {infoCheckbox_, warningCheckbox_, errorCheckbox_}) {
        const QSignalBlocker block(box);
        box->setChecked(true);
    }
    filterDidChange();

    auto& recording = DiagnosticRecording::shared();
    if (!recording.isActive()) {
        const QString session = recording.start();
        DiagnosticSnapshotEvents::recordingAutoStartedForCheckup(session);
    }
    clipboardSyncCheckupRunning_ = true;
    updateRecordingControls();
    DiagnosticSnapshotEvents::checkupRequested();
    reloadData();

    QPointer<DeveloperViewController> self(this);
    DiagnosticCheckupRegistry::runClipboardCloudCheckup(QStringLiteral("developer-panel"), [self] {
        if (!self) return;
        self->clipboardSyncCheckupRunning_ = false;
        self->updateRecordingControls();
        self->reloadData();
    });
}

void DeveloperViewController::filterDidChange() {
    activeFilters_.clear();
    if (infoCheckbox_->isChecked()) activeFilters_.insert(LogLevel::info);
    if (warningCheckbox_->isChecked()) activeFilters_.insert(LogLevel::warning);
    if (errorCheckbox_->isChecked()) activeFilters_.insert(LogLevel::error);
    reloadData();
}

void DeveloperViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reloadData();
}

void DeveloperViewController::diagnosticRecordingDidChange() {
    updateRecordingControls();
    reloadData();
}

void DeveloperViewController::updateRecordingControls() {
    const bool active = DiagnosticRecording::shared().isActive();
    recordButton_->setText(active ? localized("Stop Recording") : localized("Start Issue Recording"));
    setTextColor(recordButton_, active ? systemRed : accentColor(this));
    recordingStatusLabel_->setText(active ? localized("Issue Recording Active") : localized("Issue Recording Ready"));
    setTextColor(recordingStatusLabel_, active ? systemRed : secondaryLabelColor(this));

    copyButton_->setEnabled(DiagnosticRecording::shared().lastSessionID().has_value());
    clipboardSyncCheckupButton_->setEnabled(!clipboardSyncCheckupRunning_);
    clipboardSyncCheckupButton_->setText(clipboardSyncCheckupRunning_ ? localized("Checking...") : localized("iCloud Checkup"));
    if (clipboardSyncCheckupRunning_) {
        recordingStatusLabel_->setText(localized("Clipboard iCloud Checkup Running"));
        setTextColor(recordingStatusLabel_, accentColor(this));
    }
}
