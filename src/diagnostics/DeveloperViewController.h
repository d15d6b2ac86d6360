#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "diagnostics/LogEntry.h"
#include "foundation/NotificationCenter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The developer tools window's content: records and stops issue recordings, shows the last
// session's records as text lines filtered by level, topic and search text, copies what it shows,
// clears the store and runs the clipboard iCloud check-up. Main thread only.
class DeveloperViewController : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperViewController(QWidget* parent = nullptr);
    ~DeveloperViewController() override;

    // What the window's filters decide, reusable without a window.
    static QString searchText(const LogEntry& entry);
    static bool matchesTriggerRulesTopic(const LogEntry& entry);
    static bool matchesDisabledTopic(const LogEntry& entry);
    // time [LEVEL] [source(/bundle)] [category] message
    static QString formatLine(const LogEntry& entry);

    QString logText() const;
    bool isClipboardSyncCheckupRunning() const { return clipboardSyncCheckupRunning_; }
    QSet<LogLevel> activeFilters() const { return activeFilters_; }

    QPlainTextEdit* logTextView() const { return logTextView_; }
    QLabel* recordingStatusLabel() const { return recordingStatusLabel_; }
    QPushButton* recordButton() const { return recordButton_; }
    QPushButton* clipboardSyncCheckupButton() const { return clipboardSyncCheckupButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QCheckBox* infoCheckbox() const { return infoCheckbox_; }
    QCheckBox* warningCheckbox() const { return warningCheckbox_; }
    QCheckBox* errorCheckbox() const { return errorCheckbox_; }
    QCheckBox* triggerRulesCheckbox() const { return triggerRulesCheckbox_; }
    QCheckBox* disabledDecisionsCheckbox() const { return disabledDecisionsCheckbox_; }
    QLineEdit* searchField() const { return searchField_; }

public slots:
    void reloadData();
    void reloadDataFromStoreUpdate();
    void copyLogsClicked();
    void clearLogsClicked();
    void recordButtonClicked();
    void clipboardSyncCheckupClicked();
    void filterDidChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void diagnosticRecordingDidChange();
    void updateRecordingControls();

    QPlainTextEdit* logTextView_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* clipboardSyncCheckupButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* recordingStatusLabel_ = nullptr;
    QCheckBox* infoCheckbox_ = nullptr;
    QCheckBox* warningCheckbox_ = nullptr;
    QCheckBox* errorCheckbox_ = nullptr;
    QCheckBox* triggerRulesCheckbox_ = nullptr;
    QCheckBox* disabledDecisionsCheckbox_ = nullptr;
    QLineEdit* searchField_ = nullptr;

    QSet<LogLevel> activeFilters_{LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::debug};
    bool clipboardSyncCheckupRunning_ = false;
    NotificationObservation storeObservation_;
    NotificationObservation recordingObservation_;
};
