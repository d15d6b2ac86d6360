#include "feedback/CompressionProgressCardView.h"

#include "feedback/FeedbackStyle.h"
#include "foundation/Localization.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/AdaptiveGlassSeparatorView.h"
#include "ui/Appearance.h"
#include "ui/SymbolImages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using SC = SystemColors::Name;

QColor cardColor(const QWidget* widget, SC name, double alpha = 1.0)
{
    return SystemColors::withAlpha(SystemColors::color(name, widget), alpha);
}

AdaptiveGlassConfiguration cardGlass(double cornerRadius, bool dark)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::elevatedCard;
    c.cornerRadius = cornerRadius;
    c.tintColor = QColor::fromRgbF(1, 1, 1, dark ? 0.11 : 0.84);
    c.fallbackTintOpacity = 0.3;
    return c;
}

void cardGlassFallbacks(AdaptiveGlassEffectView* glass)
{
    glass->setFallbackVisualEffectEnabled(false);
    glass->applyConfiguration();
    glass->setFallbackHighlightEnabled(true);
    glass->applyConfiguration();
}

QVBoxLayout* cardColumn(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

void clearCardLayout(QBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// One file of the Files section.
class CompressionBatchRowView : public QWidget {
public:
    CompressionBatchRowView()
    {
        sourceLabel = FeedbackStyle::label(FeedbackStyle::font(11, QFont::Medium), cardColor(this, SC::label), this);
        detailLabel = FeedbackStyle::label(FeedbackStyle::font(10), cardColor(this, SC::secondaryLabel, 0.78), this);
        statusLabel =
            FeedbackStyle::label(FeedbackStyle::font(11, QFont::Medium), cardColor(this, SC::secondaryLabel), this);
        statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        statusLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        sourceLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->addWidget(sourceLabel);
        column->addWidget(detailLabel);
        row->addLayout(column, 1);
        row->addWidget(statusLabel, 0, Qt::AlignVCenter);
    }

    void configure(const CompressionBatchItem& item, int index, int count, int busyIndex)
    {
        source = item.sourceFileName;
        sourceLabel->setText(
            sourceLabel->fontMetrics().elidedText(source, Qt::ElideMiddle, std::max(width() - 90, 120)));
        if (item.sourceBytes && item.outputBytes)
            detail = FeedbackStyle::byteCount(*item.sourceBytes) + QStringLiteral(" -> ") +
                     FeedbackStyle::byteCount(*item.outputBytes);
        else if (item.detailText && !item.detailText->isEmpty())
            detail = *item.detailText;
        else if (item.errorMessage)
            detail = *item.errorMessage;
        else
            detail = QStringLiteral("-- -> --");
        detailLabel->setText(detail);

        using S = CompressionBatchItemStatus;
        QString text;
        QColor c = cardColor(this, SC::secondaryLabel);
        switch (item.status) {
        case S::queued:
            text = count > 1 && index > busyIndex ? localized("Pending") : localized("Queued");
            c = cardColor(this, SC::secondaryLabel, 0.78);
            break;
        case S::analyzing: text = localized("Analyzing"); break;
        case S::processing: text = localized("Processing"); break;
        case S::completed:
            text = localized("Created");
            c = cardColor(this, SC::green);
            break;
        case S::skipped: text = localized("Skipped"); break;
        case S::conflicted:
            text = localized("Conflict");
            c = cardColor(this, SC::orange);
            break;
        case S::failed:
            text = localized("Failed");
            c = cardColor(this, SC::red);
            break;
        }
        if (item.statusText && !item.statusText->isEmpty()) text = *item.statusText;
        status = text;
        statusColor = c;
        statusLabel->setText(text);
        FeedbackStyle::setLabelColor(statusLabel, c);
    }

    QLabel* sourceLabel;
    QLabel* detailLabel;
    QLabel* statusLabel;
    QString source, detail, status;
    QColor statusColor;
};

// The coloured dot of a log row.
class CompressionProgressLogDotView : public QWidget {
public:
    explicit CompressionProgressLogDotView(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(rect()));
    }
};

class CompressionProgressLogRowView : public QWidget {
public:
    CompressionProgressLogRowView(const CompressionTaskLogEntry& entry, QWidget* parent) : QWidget(parent)
    {
        dotView = new CompressionProgressLogDotView(this);
        dotView->color = dotColor(entry.category);
        messageLabel =
            FeedbackStyle::label(FeedbackStyle::monospacedFont(10.5), cardColor(this, SC::label, 0.88), this);
        messageLabel->setWordWrap(true);
        messageLabel->setText(entry.message);
        messageLabel->setMaximumHeight(2 * messageLabel->fontMetrics().lineSpacing() + 2);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(dotView, 0, Qt::AlignTop);
        row->addWidget(messageLabel, 1);
    }

    QColor dotColor(CompressionTaskLogCategory category) const
    {
        using C = CompressionTaskLogCategory;
        switch (category) {
        case C::general:
        case C::directory: return cardColor(this, SC::blue, 0.9);
        case C::plan: return cardColor(this, SC::purple, 0.85);
        case C::authorization: return cardColor(this, SC::teal, 0.9);
        case C::file: return cardColor(this, SC::secondaryLabel, 0.8);
        case C::summary: return cardColor(this, SC::green, 0.9);
        case C::warning: return cardColor(this, SC::orange, 0.9);
        case C::error: return cardColor(this, SC::red, 0.9);
        }
        return cardColor(this, SC::blue, 0.9);
    }

    CompressionProgressLogDotView* dotView;
    QLabel* messageLabel;
};

class CompressionFailureGroupView : public QWidget {
public:
    explicit CompressionFailureGroupView(QWidget* parent) : QWidget(parent)
    {
        glassView =
            new AdaptiveGlassEffectView(cardGlass(10, isDarkAppearance(AppearanceManager::applicationAppearance())));
        cardGlassFallbacks(glassView);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(glassView, 0, 0);
        titleLabel = FeedbackStyle::label(FeedbackStyle::font(11, QFont::DemiBold), cardColor(this, SC::label));
        detailLabel = FeedbackStyle::label(FeedbackStyle::font(10), cardColor(this, SC::secondaryLabel, 0.86));
        detailLabel->setWordWrap(true);
        detailLabel->setMaximumHeight(2 * detailLabel->fontMetrics().lineSpacing() + 2);
        countLabel = FeedbackStyle::label(FeedbackStyle::monospacedDigitFont(10.5, QFont::DemiBold),
                                          cardColor(this, SC::secondaryLabel));
        countLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(titleLabel);
        column->addWidget(detailLabel);
        row->addLayout(column, 1);
        row->addWidget(countLabel, 0, Qt::AlignTop);
        grid->addWidget(content, 0, 0);
        content->raise();
    }

    void configure(const CompressionTaskFailureGroup& group)
    {
        titleLabel->setText(group.title);
        countLabel->setText(QString::number(group.count));
        if (!group.items.isEmpty())
            detailLabel->setText(group.items.join(QStringLiteral("  ·  ")));
        else if (group.detailText && !group.detailText->isEmpty())
            detailLabel->setText(*group.detailText);
        else
            detailLabel->setText(QStringLiteral("--"));
        if (group.identifier == QLatin1String("conflicts")) {
            FeedbackStyle::setLabelColor(titleLabel, cardColor(this, SC::orange));
            FeedbackStyle::setLabelColor(countLabel, cardColor(this, SC::orange));
        } else if (group.identifier == QLatin1String("permissions") || group.identifier == QLatin1String("moves")) {
            FeedbackStyle::setLabelColor(titleLabel, cardColor(this, SC::red));
            FeedbackStyle::setLabelColor(countLabel, cardColor(this, SC::red));
        } else {
            FeedbackStyle::setLabelColor(titleLabel, cardColor(this, SC::label));
            FeedbackStyle::setLabelColor(countLabel, cardColor(this, SC::secondaryLabel));
        }
    }

    AdaptiveGlassEffectView* glassView;
    QLabel* titleLabel;
    QLabel* detailLabel;
    QLabel* countLabel;
};

QString cardChipStyle(const QColor& fill, const QColor& border, const QColor& text)
{
    auto rgba = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
    };
    return QStringLiteral("QLabel{background:%1;border:1px solid %2;border-radius:11px;padding:4px 9px;color:%3;}")
        .arg(rgba(fill), rgba(border), rgba(text));
}

}  // namespace

// --- HoverAwareView ---

void HoverAwareView::enterEvent(QEnterEvent*)
{
    m_isHovering = true;
    if (onHoverChanged) onHoverChanged(true);
}

void HoverAwareView::leaveEvent(QEvent*)
{
    m_isHovering = false;
    if (onHoverChanged) onHoverChanged(false);
}

// --- Progress bar ---

void CompressionProgressBarView::setProgress(double progress)
{
    m_progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    update();
}

double CompressionProgressBarView::fillWidth() const
{
    return m_progress > 0 ? m_progress * width() : 0;
}

void CompressionProgressBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    QPainterPath track;
    track.addRoundedRect(bounds, radius, radius);
    p.fillPath(track, cardColor(this, SC::secondaryLabel, 0.16));
    if (m_progress <= 0) return;
    const QRectF fill(bounds.left(), bounds.top(), fillWidth(), bounds.height());
    QPainterPath fillPath;
    fillPath.addRoundedRect(fill, fill.height() / 2, fill.height() / 2);
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.40, 0.72, 1.00));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.04, 0.52, 1.00));
    gradient.setColorAt(1, QColor::fromRgbF(0.00, 0.44, 0.89));
    p.fillPath(fillPath, gradient);
}

// --- Chip flow ---

void CompressionProgressChipFlowView::setChips(const QList<CompressionTaskSummaryChip>& chips)
{
    for (QLabel* chip : m_chipViews) {
        chip->hide();
        chip->deleteLater();
    }
    m_chipViews.clear();
    using T = CompressionTaskChipTone;
    for (const CompressionTaskSummaryChip& chip : chips) {
        auto* view = new QLabel(this);
        view->setTextFormat(Qt::PlainText);
        view->setFont(FeedbackStyle::font(10.5, QFont::DemiBold));
        view->setText(chip.title + QLatin1Char(' ') + QString::number(chip.count));
        QColor fill, border;
        switch (chip.tone) {
        case T::neutral:
            fill = cardColor(this, SC::label, 0.08);
            border = cardColor(this, SC::secondaryLabel, 0.18);
            break;
        case T::accent:
            fill = cardColor(this, SC::blue, 0.12);
            border = cardColor(this, SC::blue, 0.22);
            break;
        case T::success:
            fill = cardColor(this, SC::green, 0.12);
            border = cardColor(this, SC::green, 0.22);
            break;
        case T::warning:
            fill = cardColor(this, SC::orange, 0.12);
            border = cardColor(this, SC::orange, 0.22);
            break;
        case T::danger:
            fill = cardColor(this, SC::red, 0.12);
            border = cardColor(this, SC::red, 0.22);
            break;
        }
        view->setStyleSheet(cardChipStyle(fill, border, cardColor(this, SC::label)));
        view->show();
        m_chipViews << view;
    }
    updateGeometry();
    layoutChips();
}

QList<QRectF> CompressionProgressChipFlowView::chipFrames(double width) const
{
    const double available = width > 0 ? width : 360;
    QList<QRectF> frames;
    double x = 0, y = 0, h = 0;
    for (QLabel* chip : m_chipViews) {
        const QSize size = chip->sizeHint();
        if (x > 0 && x + size.width() > available) {
            y += h + 8;
            x = 0;
            h = 0;
        }
        frames << QRectF(x, y, size.width(), size.height());
        x += size.width() + 8;
        h = std::max<double>(h, size.height());
    }
    return frames;
}

double CompressionProgressChipFlowView::intrinsicHeight(double width) const
{
    const QList<QRectF> frames = chipFrames(width);
    double top = 0;
    for (const QRectF& f : frames) top = std::max(top, f.bottom());
    return std::max(top, 0.0);
}

int CompressionProgressChipFlowView::heightForWidth(int width) const
{
    return int(std::ceil(intrinsicHeight(width)));
}

QSize CompressionProgressChipFlowView::sizeHint() const
{
    return {0, heightForWidth(width())};
}

void CompressionProgressChipFlowView::resizeEvent(QResizeEvent*)
{
    layoutChips();
}

void CompressionProgressChipFlowView::layoutChips()
{
    const QList<QRectF> frames = chipFrames(width());
    // The frames are bottom-left based: the first row along the bottom edge.
    for (int i = 0; i < m_chipViews.size(); ++i) {
        const QRectF& f = frames[i];
        m_chipViews[i]->setGeometry(QRectF(f.x(), height() - f.y() - f.height(), f.width(), f.height()).toRect());
    }
}

// --- Card ---

CompressionProgressCardView::CompressionProgressCardView(QWidget* parent) : HoverAwareView(parent)
{
    setObjectName(QStringLiteral("toolbar.progress.container"));
    m_glassView = new AdaptiveGlassEffectView(cardGlass(14, isDarkAppearance(this)), this);
    cardGlassFallbacks(m_glassView);
    m_glassView->setMinimumWidth(280);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glassView, 0, 0);

    QWidget* host = m_glassView->contentHostView();
    auto* main = new QVBoxLayout(host);
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(12);

    // Header.
    m_statusLabel = FeedbackStyle::label(FeedbackStyle::font(13, QFont::DemiBold), cardColor(this, SC::label));
    m_subtitleLabel = FeedbackStyle::label(FeedbackStyle::font(11), cardColor(this, SC::secondaryLabel, 0.78));
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_symbolView = new QLabel;
    m_symbolView->setTextFormat(Qt::PlainText);
    m_symbolView->setFixedSize(18, 18);
    m_symbolView->setScaledContents(true);
    m_symbolView->hide();
    auto* header = new QHBoxLayout;
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    headerText->addWidget(m_statusLabel);
    headerText->addWidget(m_subtitleLabel);
    header->addLayout(headerText, 1);
    header->addWidget(m_symbolView, 0, Qt::AlignVCenter);
    main->addLayout(header);

    m_progressBarView = new CompressionProgressBarView;
    m_progressBarView->setFixedHeight(8);
    main->addWidget(m_progressBarView);
    main->addWidget(new AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem));

    // Statistics.
    auto* stats = new QVBoxLayout;
    stats->setSpacing(6);
    auto statRow = [&](QLabel*& title, QLabel*& value) {
        title = FeedbackStyle::label(FeedbackStyle::font(12), cardColor(this, SC::secondaryLabel));
        value = FeedbackStyle::label(FeedbackStyle::font(12, QFont::DemiBold), cardColor(this, SC::label));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout;
        row->addWidget(title, 1);
        row->addWidget(value, 0);
        stats->addLayout(row);
    };
    statRow(m_selectedTitleLabel, m_selectedValueLabel);
    statRow(m_completedTitleLabel, m_completedValueLabel);
    statRow(m_savedTitleLabel, m_savedValueLabel);
    main->addLayout(stats);

    auto sectionLabel = [&](const QString& text) {
        QLabel* l = FeedbackStyle::label(FeedbackStyle::font(11, QFont::DemiBold), cardColor(this, SC::secondaryLabel));
        l->setText(text);
        return l;
    };
    // Plan.
    m_planSectionStackView = new QWidget;
    auto* plan = cardColumn(m_planSectionStackView, 8);
    m_planSectionLabel = sectionLabel(QStringLiteral("Plan"));
    m_planChipFlowView = new CompressionProgressChipFlowView;
    plan->addWidget(m_planSectionLabel);
    plan->addWidget(m_planChipFlowView);
    m_planSectionStackView->hide();
    main->addWidget(m_planSectionStackView);
    // Activity.
    m_activitySectionStackView = new QWidget;
    auto* activity = cardColumn(m_activitySectionStackView, 8);
    m_activitySectionLabel = sectionLabel(localized("Live Activity"));
    auto* logHolder = new QWidget;
    m_activityLogStackView = cardColumn(logHolder, 6);
    activity->addWidget(m_activitySectionLabel);
    activity->addWidget(logHolder);
    m_activitySectionStackView->hide();
    main->addWidget(m_activitySectionStackView);
    // Failures.
    m_failureSectionStackView = new QWidget;
    auto* failures = cardColumn(m_failureSectionStackView, 8);
    m_failureSectionLabel = sectionLabel(QStringLiteral("Failures"));
    auto* groupHolder = new QWidget;
    m_failureGroupStackView = cardColumn(groupHolder, 8);
    failures->addWidget(m_failureSectionLabel);
    failures->addWidget(groupHolder);
    m_failureSectionStackView->hide();
    main->addWidget(m_failureSectionStackView);
    // Files.
    m_batchSectionStackView = new QWidget;
    auto* files = cardColumn(m_batchSectionStackView, 8);
    m_batchSectionLabel = sectionLabel(localized("Files"));
    auto* list = new QWidget;
    m_batchListStackView = cardColumn(list, 6);
    files->addWidget(m_batchSectionLabel);
    files->addWidget(list);
    main->addWidget(m_batchSectionStackView);
    // Actions.
    m_actionSectionStackView = new QWidget;
    auto* actions = cardColumn(m_actionSectionStackView, 8);
    m_actionSectionLabel = sectionLabel(QStringLiteral("Actions"));
    m_actionButtonStackView = new QHBoxLayout;
    m_actionButtonStackView->setSpacing(8);
    m_actionButtonStackView->setAlignment(Qt::AlignLeft);
    actions->addWidget(m_actionSectionLabel);
    actions->addLayout(m_actionButtonStackView);
    m_actionSectionStackView->hide();
    main->addWidget(m_actionSectionStackView);

    reset();
}

QString CompressionProgressCardView::savedRatioText(std::optional<double> ratio)
{
    if (!ratio) return QStringLiteral("--");
    return QString::number(qint64(std::trunc(*ratio * 100))) + QLatin1Char('%');
}

QString CompressionProgressCardView::fileCountText(qint64 count)
{
    return count == 1 ? localized("1 file") : localized("%1 files").arg(count);
}

void CompressionProgressCardView::setSymbol(const QString& name, const QColor& tint)
{
    m_symbolName = name;
    QPixmap pixmap = QPixmap::fromImage(SymbolImages::image(name, 18, tint, 2.0));
    pixmap.setDevicePixelRatio(2.0);
    m_symbolView->setPixmap(pixmap);
}

void CompressionProgressCardView::reset()
{
    m_currentKind = CompressionTaskKind::image;
    m_currentSectionTitles.reset();
    m_statusLabel->setText(localized("Compressing..."));
    FeedbackStyle::setLabelColor(m_statusLabel, cardColor(this, SC::label));
    m_subtitleLabel->setText(localized("Processing selected file"));
    m_symbolView->hide();
    m_progressBarView->setProgress(0);
    m_selectedValueLabel->setText(fileCountText(1));
    m_completedValueLabel->setText(QStringLiteral("0 / 1"));
    m_savedValueLabel->setText(QStringLiteral("--"));
    FeedbackStyle::setLabelColor(m_savedValueLabel, cardColor(this, SC::secondaryLabel));
    updateSectionTitles();
    updateChips({});
    updateActivity({}, {});
    updateFailures({});
    updateBatchItems({});
    updateActionButtons({});
}

void CompressionProgressCardView::updateSectionTitles()
{
    const bool files = m_currentKind == CompressionTaskKind::fileOperation;
    m_selectedTitleLabel->setText(localized("Selected"));
    m_completedTitleLabel->setText(localized("Completed"));
    m_savedTitleLabel->setText(files ? localized("Skipped") : localized("Saved"));
    if (!files) {
        m_activitySectionLabel->setText(localized("Live Activity"));
        m_batchSectionLabel->setText(localized("Files"));
        return;
    }
    const CompressionTaskSectionTitles t = m_currentSectionTitles.value_or(CompressionTaskSectionTitles{});
    m_activitySectionLabel->setText(t.logTitle.value_or(localized("Processing Log")));
    m_batchSectionLabel->setText(t.fileTitle.value_or(localized("Recent Files")));
    m_planSectionLabel->setText(t.planTitle.value_or(QStringLiteral("Plan")));
    m_failureSectionLabel->setText(t.failureTitle.value_or(QStringLiteral("Failures")));
    m_actionSectionLabel->setText(t.actionTitle.value_or(QStringLiteral("Actions")));
}

void CompressionProgressCardView::apply(const CompressionTaskEvent& event)
{
    using P = CompressionTaskPhase;
    const bool files = event.kind == CompressionTaskKind::fileOperation;
    m_currentKind = event.kind;
    m_currentSectionTitles = event.sectionTitles;
    updateSectionTitles();
    m_progressBarView->setProgress(event.progress);
    m_subtitleLabel->setText(event.detailText);
    m_selectedValueLabel->setText(fileCountText(event.totalCount));
    const qint64 done = files ? event.completedCount : event.completedCount + event.skippedCount;
    m_completedValueLabel->setText(QStringLiteral("%1 / %2").arg(done).arg(event.totalCount));
    if (files) {
        m_savedValueLabel->setText(QString::number(event.skippedCount));
        FeedbackStyle::setLabelColor(m_savedValueLabel, cardColor(this, SC::secondaryLabel));
    }
    updateChips(event.summaryChips);
    updateActivity(event.activityEntries, event.activityLogs);
    updateFailures(event.failureGroups);
    updateBatchItems(event.batchItems);
    updateActionButtons(event.actionButtons);

    QString defaultHeadline;
    switch (event.phase) {
    case P::started:
    case P::progress: defaultHeadline = files ? localized("Processing files…") : localized("Compressing..."); break;
    case P::completed:
        defaultHeadline = files ? localized("File task complete") : localized("Compression complete");
        break;
    case P::failed: defaultHeadline = files ? localized("File task failed") : localized("Failed"); break;
    }
    m_statusLabel->setText(event.headlineText.value_or(defaultHeadline));
    switch (event.phase) {
    case P::started:
    case P::progress:
        FeedbackStyle::setLabelColor(m_statusLabel, cardColor(this, SC::label));
        m_symbolView->hide();
        shouldAutoDismissAfterHoverExit = false;
        if (!files) {
            m_savedValueLabel->setText(savedRatioText(event.savedRatio));
            FeedbackStyle::setLabelColor(m_savedValueLabel,
                                         cardColor(this, event.savedRatio ? SC::green : SC::secondaryLabel));
        }
        break;
    case P::completed:
        FeedbackStyle::setLabelColor(m_statusLabel, cardColor(this, SC::label));
        setSymbol(QStringLiteral("checkmark.circle.fill"), cardColor(this, SC::green));
        m_symbolView->show();
        shouldAutoDismissAfterHoverExit = true;
        if (!files) {
            if (event.inputBytes && event.outputBytes)
                m_subtitleLabel->setText(FeedbackStyle::byteCount(*event.inputBytes) + QStringLiteral(" → ") +
                                         FeedbackStyle::byteCount(*event.outputBytes));
            m_savedValueLabel->setText(savedRatioText(event.savedRatio));
            FeedbackStyle::setLabelColor(m_savedValueLabel, cardColor(this, SC::green));
        }
        break;
    case P::failed:
        FeedbackStyle::setLabelColor(m_statusLabel, cardColor(this, SC::red));
        setSymbol(QStringLiteral("exclamationmark.triangle.fill"), cardColor(this, SC::red));
        m_symbolView->show();
        shouldAutoDismissAfterHoverExit = true;
        if (!files) {
            m_savedValueLabel->setText(QStringLiteral("--"));
            FeedbackStyle::setLabelColor(m_savedValueLabel, cardColor(this, SC::secondaryLabel));
        }
        break;
    }
}

void CompressionProgressCardView::updateChips(const QList<CompressionTaskSummaryChip>& chips)
{
    if (m_currentKind != CompressionTaskKind::fileOperation) {
        m_planChipFlowView->setChips({});
        m_planSectionStackView->hide();
        return;
    }
    m_planChipFlowView->setChips(chips);
    m_planSectionStackView->setVisible(!chips.isEmpty());
}

void CompressionProgressCardView::updateActivity(const QList<CompressionTaskLogEntry>& entries, const QStringList& logs)
{
    clearCardLayout(m_activityLogStackView);
    if (m_currentKind != CompressionTaskKind::fileOperation) {
        m_activitySectionStackView->hide();
        return;
    }
    QList<CompressionTaskLogEntry> source = entries;
    if (source.isEmpty())
        for (const QString& log : logs)
            source << CompressionTaskLogEntry{log, CompressionTaskLogCategory::general, false};
    // The last four pinned entries and the last eight overall, in their order.
    QList<int> pinned;
    for (int i = 0; i < source.size(); ++i)
        if (source[i].isPinned) pinned << i;
    QSet<int> shown;
    for (int k = std::max<qsizetype>(0, pinned.size() - 4); k < pinned.size(); ++k) shown.insert(pinned[k]);
    for (int i = std::max<qsizetype>(0, source.size() - 8); i < source.size(); ++i) shown.insert(i);
    int rows = 0;
    for (int i = 0; i < source.size(); ++i) {
        if (!shown.contains(i)) continue;
        m_activityLogStackView->addWidget(new CompressionProgressLogRowView(source[i], nullptr));
        ++rows;
    }
    m_activitySectionStackView->setVisible(rows > 0);
}

void CompressionProgressCardView::updateFailures(const QList<CompressionTaskFailureGroup>& groups)
{
    clearCardLayout(m_failureGroupStackView);
    if (m_currentKind != CompressionTaskKind::fileOperation) {
        m_failureSectionStackView->hide();
        return;
    }
    for (const CompressionTaskFailureGroup& group : groups) {
        auto* view = new CompressionFailureGroupView(nullptr);
        view->configure(group);
        m_failureGroupStackView->addWidget(view);
    }
    m_failureSectionStackView->setVisible(!groups.isEmpty());
}

void CompressionProgressCardView::updateBatchItems(const QList<CompressionBatchItem>& batchItems)
{
    QList<CompressionBatchItem> items = batchItems;
    if (items.isEmpty()) {
        CompressionBatchItem placeholder;
        placeholder.sourceFileName = localized("No files");
        items << placeholder;
    }
    if (m_currentKind == CompressionTaskKind::fileOperation && items.size() > 5) items = items.mid(items.size() - 5);
    int busyIndex = 0;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].status == CompressionBatchItemStatus::analyzing ||
            items[i].status == CompressionBatchItemStatus::processing) {
            busyIndex = i;
            break;
        }
    QHash<QString, QWidget*> rows;
    QList<QWidget*> order;
    for (int i = 0; i < items.size(); ++i) {
        const QString key = QString::number(i) + QStringLiteral("::") + items[i].sourceFileName;
        auto* row = static_cast<CompressionBatchRowView*>(m_batchRowViews.value(key));
        if (!row || rows.contains(key)) row = new CompressionBatchRowView;
        row->configure(items[i], i, int(items.size()), busyIndex);
        rows.insert(key, row);
        order << row;
    }
    while (QLayoutItem* item = m_batchListStackView->takeAt(0)) delete item;
    for (QWidget* old : m_batchRowOrder)
        if (!order.contains(old)) {
            old->hide();
            old->deleteLater();
        }
    for (QWidget* row : order) {
        m_batchListStackView->addWidget(row);
        row->show();
    }
    m_batchRowViews = rows;
    m_batchRowOrder = order;
    m_batchSectionStackView->show();
}

void CompressionProgressCardView::updateActionButtons(const QList<CompressionFileTaskActionButton>& buttons)
{
    clearCardLayout(m_actionButtonStackView);
    if (m_currentKind != CompressionTaskKind::fileOperation) {
        m_actionSectionStackView->hide();
        return;
    }
    for (const CompressionFileTaskActionButton& model : buttons) {
        auto* button = new QPushButton(model.title);
        button->setObjectName(model.kind == CompressionFileTaskActionKind::undoMoves ? QStringLiteral("undoMoves")
                                                                                     : QStringLiteral("revealTargets"));
        button->setEnabled(model.isEnabled);
        button->setFont(FeedbackStyle::font(11, QFont::DemiBold));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, button] { handleActionButton(button); });
        m_actionButtonStackView->addWidget(button);
    }
    m_actionSectionStackView->setVisible(!buttons.isEmpty());
}

void CompressionProgressCardView::handleActionButton(QPushButton* button)
{
    if (!button) return;
    if (button->objectName() == QLatin1String("revealTargets")) {
        if (onFileActionRequested) onFileActionRequested(CompressionFileTaskActionKind::revealTargets);
    } else if (button->objectName() == QLatin1String("undoMoves")) {
        if (onFileActionRequested) onFileActionRequested(CompressionFileTaskActionKind::undoMoves);
        button->setEnabled(false);
    }
}

QList<CompressionProgressCardView::RowTexts> CompressionProgressCardView::batchRowTexts() const
{
    QList<RowTexts> texts;
    for (QWidget* w : m_batchRowOrder) {
        auto* row = static_cast<CompressionBatchRowView*>(w);
        texts << RowTexts{row->source, row->detail, row->status, row->statusColor};
    }
    return texts;
}

QList<QWidget*> CompressionProgressCardView::batchRowViews() const
{
    return m_batchRowOrder;
}

QStringList CompressionProgressCardView::logMessages() const
{
    QStringList messages;
    for (int i = 0; i < m_activityLogStackView->count(); ++i)
        if (auto* row = dynamic_cast<CompressionProgressLogRowView*>(m_activityLogStackView->itemAt(i)->widget()))
            messages << row->messageLabel->text();
    return messages;
}

QList<QColor> CompressionProgressCardView::logDotColors() const
{
    QList<QColor> colors;
    for (int i = 0; i < m_activityLogStackView->count(); ++i)
        if (auto* row = dynamic_cast<CompressionProgressLogRowView*>(m_activityLogStackView->itemAt(i)->widget()))
            colors << row->dotView->color;
    return colors;
}

QList<CompressionProgressCardView::RowTexts> CompressionProgressCardView::failureGroupTexts() const
{
    QList<RowTexts> texts;
    for (int i = 0; i < m_failureGroupStackView->count(); ++i)
        if (auto* view = dynamic_cast<CompressionFailureGroupView*>(m_failureGroupStackView->itemAt(i)->widget()))
            texts << RowTexts{view->titleLabel->text(), view->detailLabel->text(), view->countLabel->text(),
                              view->countLabel->palette().color(QPalette::WindowText)};
    return texts;
}

QList<QPushButton*> CompressionProgressCardView::actionButtons() const
{
    QList<QPushButton*> buttons;
    for (int i = 0; i < m_actionButtonStackView->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_actionButtonStackView->itemAt(i)->widget())) buttons << b;
    return buttons;
}
