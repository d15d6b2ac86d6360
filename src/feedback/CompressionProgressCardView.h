#pragma once

#include "feedback/model/CompressionTaskEvent.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class AdaptiveGlassEffectView;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// A view that tells its owner when the pointer enters and leaves it.
class HoverAwareView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(bool)> onHoverChanged;
    bool isHovering() const { return m_isHovering; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_isHovering = false;
};

// The rounded bar of a run's progress, 0…1.
class CompressionProgressBarView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    double progress() const { return m_progress; }
    void setProgress(double progress);
    // The filled width for the current size (0 draws only the track).
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// The plan's counter chips, placed by hand in rows that wrap at the view's width (360 before its
// first layout); the first row lies along the bottom edge and later rows stack upward.
class CompressionProgressChipFlowView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setChips(const QList<CompressionTaskSummaryChip>& chips);
    QList<QLabel*> chipViews() const { return m_chipViews; }
    // Frames in bottom-left coordinates of the view, as laid out for a width.
    QList<QRectF> chipFrames(double width) const;
    double intrinsicHeight(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChips();
    QList<QLabel*> m_chipViews;
};

// The state of one file task: header, bar, counters and, for file operations, the plan, the
// activity log, failures and commands. A passive view: its owner hands it events.
class CompressionProgressCardView : public HoverAwareView {
    Q_OBJECT
public:
    explicit CompressionProgressCardView(QWidget* parent = nullptr);

    void reset();
    void apply(const CompressionTaskEvent& event);

    bool shouldAutoDismissAfterHoverExit = false;
    std::function<void(CompressionFileTaskActionKind)> onFileActionRequested;

    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }
    QLabel* symbolView() const { return m_symbolView; }
    QString symbolName() const { return m_symbolName; }
    CompressionProgressBarView* progressBarView() const { return m_progressBarView; }
    QLabel* selectedTitleLabel() const { return m_selectedTitleLabel; }
    QLabel* completedTitleLabel() const { return m_completedTitleLabel; }
    QLabel* savedTitleLabel() const { return m_savedTitleLabel; }
    QLabel* selectedValueLabel() const { return m_selectedValueLabel; }
    QLabel* completedValueLabel() const { return m_completedValueLabel; }
    QLabel* savedValueLabel() const { return m_savedValueLabel; }
    QLabel* planSectionLabel() const { return m_planSectionLabel; }
    QWidget* planSectionStackView() const { return m_planSectionStackView; }
    CompressionProgressChipFlowView* planChipFlowView() const { return m_planChipFlowView; }
    QLabel* activitySectionLabel() const { return m_activitySectionLabel; }
    QWidget* activitySectionStackView() const { return m_activitySectionStackView; }
    QLabel* failureSectionLabel() const { return m_failureSectionLabel; }
    QWidget* failureSectionStackView() const { return m_failureSectionStackView; }
    QLabel* batchSectionLabel() const { return m_batchSectionLabel; }
    QWidget* batchSectionStackView() const { return m_batchSectionStackView; }
    QLabel* actionSectionLabel() const { return m_actionSectionLabel; }
    QWidget* actionSectionStackView() const { return m_actionSectionStackView; }
    CompressionTaskKind currentKind() const { return m_currentKind; }

    // What the rows show, for their owner and tests: (source, detail, status) per batch row;
    // the log rows' messages; (title, detail, count) per failure group; the action buttons.
    struct RowTexts {
        QString source, detail, status;
        QColor statusColor;
    };
    QList<RowTexts> batchRowTexts() const;
    QList<QWidget*> batchRowViews() const;
    QStringList logMessages() const;
    QList<QColor> logDotColors() const;
    QList<RowTexts> failureGroupTexts() const;
    QList<QPushButton*> actionButtons() const;

    static QString savedRatioText(std::optional<double> ratio);
    static QString fileCountText(qint64 count);

private:
    void handleActionButton(QPushButton* button);
    void updateSectionTitles();
    void updateChips(const QList<CompressionTaskSummaryChip>& chips);
    void updateActivity(const QList<CompressionTaskLogEntry>& entries, const QStringList& logs);
    void updateFailures(const QList<CompressionTaskFailureGroup>& groups);
    void updateBatchItems(const QList<CompressionBatchItem>& items);
    void updateActionButtons(const QList<CompressionFileTaskActionButton>& buttons);
    void setSymbol(const QString& name, const QColor& tint);

    AdaptiveGlassEffectView* m_glassView;
    QLabel* m_statusLabel;
    QLabel* m_subtitleLabel;
    QLabel* m_symbolView;
    QString m_symbolName;
    CompressionProgressBarView* m_progressBarView;
    QLabel* m_selectedTitleLabel;
    QLabel* m_completedTitleLabel;
    QLabel* m_savedTitleLabel;
    QLabel* m_selectedValueLabel;
    QLabel* m_completedValueLabel;
    QLabel* m_savedValueLabel;
    QLabel* m_planSectionLabel;
    QWidget* m_planSectionStackView;
    CompressionProgressChipFlowView* m_planChipFlowView;
    QLabel* m_activitySectionLabel;
    QVBoxLayout* m_activityLogStackView;
    QWidget* m_activitySectionStackView;
    QLabel* m_failureSectionLabel;
    QVBoxLayout* m_failureGroupStackView;
    QWidget* m_failureSectionStackView;
    QVBoxLayout* m_batchListStackView;
    QLabel* m_batchSectionLabel;
    QWidget* m_batchSectionStackView;
    QLabel* m_actionSectionLabel;
    QHBoxLayout* m_actionButtonStackView;
    QWidget* m_actionSectionStackView;
    QHash<QString, QWidget*> m_batchRowViews;
    QList<QWidget*> m_batchRowOrder;
    CompressionTaskKind m_currentKind = CompressionTaskKind::image;
    std::optional<CompressionTaskSectionTitles> m_currentSectionTitles;
};
