#include "access/PermissionViewController.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "platform/AccessibilityService.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
bool trusted() {
    AccessibilityService* ax = Platform::current().accessibility;
    return ax && ax->isProcessTrusted(false);
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, bool wrap = true) {
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    l->setWordWrap(wrap);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QFrame* box(int radius) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("permissionBox"));
    frame->setStyleSheet(QStringLiteral("#permissionBox { border: 1px solid rgba(127,127,127,0.15); border-radius: %1px;"
                                        " background: rgba(127,127,127,0.08); }")
                             .arg(radius));
    return frame;
}
}  // namespace

PermissionViewController::PermissionViewController(QWidget* parent) : QWidget(parent) {
    setFixedWidth(530);
    setMinimumHeight(700);
    buildView();
    startPermissionPolling();
}

PermissionViewController::~PermissionViewController() {
    if (m_timer) Scheduler::shared().cancel(m_timer);
}

void PermissionViewController::buildView() {
    const QPalette pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    QColor secondary = text;
    secondary.setAlphaF(0.7f);
    QColor tertiary = text;
    tertiary.setAlphaF(0.5f);
    const QColor accent = pal.color(QPalette::Highlight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 25, 40, 25);
    column->setSpacing(0);

    // Header.
    auto* badge = new QLabel;
    badge->setFixedSize(60, 60);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 30px; color: white; font-size: 32px;").arg(accent.name()));
    badge->setText(QStringLiteral("☝"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = label(localized("Unlock Enhanced Mode"), 22, QFont::Bold, text);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(6);
    auto* subtitle = label(localized("Grant Accessibility permission to enable advanced features."), 14, QFont::Medium, secondary);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(16);

    // Features.
    const QList<QPair<QString, const char*>> features{
        {QStringLiteral("☝"), "Trigger toolbar instantly via text selection gesture"},
        {QStringLiteral("◌"), "Auto-dismiss toolbar smoothly when clicking outside"},
        {QStringLiteral("✂"), "Enable direct Cut and Paste actions in the toolbar"}};
    for (const auto& [symbol, textKey] : features) {
        QFrame* row = box(8);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        auto* icon = label(symbol, 16, QFont::Medium, accent, false);
        icon->setFixedWidth(20);
        layout->addWidget(icon);
        layout->addWidget(label(localized(textKey), 14, QFont::Medium, text), 1);
        column->addWidget(row);
        column->addSpacing(8);
    }
    column->addSpacing(12);

    // Steps.
    const char* steps[] = {"Click the button below to open System Settings", "Find 'Accessibility' in 'Privacy & Security'",
                           "Find and toggle 'Quivyx' switch"};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* number = label(QString::number(i + 1), 10, QFont::Bold, secondary, false);
        number->setFixedSize(18, 18);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.2); border-radius: 9px;"));
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(label(localized(steps[i]), 13, QFont::Normal, secondary), 1);
        column->addLayout(row);
        column->addSpacing(14);
    }
    auto* hint = new QHBoxLayout;
    hint->setSpacing(12);
    auto* info = new QLabel;
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
    info->setFixedWidth(18);
    hint->addWidget(info, 0, Qt::AlignTop);
    QLabel* hintText =
        label(localized("If it doesn't work, try toggling it off and on again, or remove and re-add the app"), 13, QFont::Normal, tertiary);
    QFont italic = hintText->font();
    italic.setItalic(true);
    hintText->setFont(italic);
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
    column->addStretch(1);
    column->addSpacing(24);
    column->addWidget(buildButtons());
}

QWidget* PermissionViewController::buildButtons() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_later = new QPushButton(localized("Later (Use Basic Mode)"));
    m_open = new QPushButton(localized("Open System Settings"));
    for (QPushButton* b : {m_later, m_open}) {
        QFont f = b->font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        b->setFont(f);
        b->setMinimumHeight(32);
        layout->addWidget(b, 1);
    }
    m_open->setDefault(true);
    m_open->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; }")
                              .arg(palette().color(QPalette::Highlight).name()));
    connect(m_later, &QPushButton::clicked, this, [this] { skipForNow(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openAccessibilitySettings(); });
    return row;
}

void PermissionViewController::startPermissionPolling() {
    QPointer<PermissionViewController> self(this);
    m_timer = Scheduler::shared().every(1.0, [self] {
        if (self && trusted()) self->stopPermissionPolling();
    });
}

void PermissionViewController::stopPermissionPolling() {
    if (m_timer) Scheduler::shared().cancel(m_timer);
    m_timer = 0;
    QPointer<PermissionViewController> self(this);
    MainQueue::async([self] {
        NotificationCenter::defaultCenter().post(permissionGrantedNotification);
        if (!self || !self->window()) return;
        QWidget* w = self->window();
        w->setWindowFlag(Qt::WindowCloseButtonHint, true);
        if (self) self->window()->close();
    });
}

void PermissionViewController::openAccessibilitySettings() {
    if (Workspace* workspace = Platform::current().workspace) workspace->openURL(QUrl(settingsURL));
}

void PermissionViewController::skipForNow() {
    if (window()) window()->close();
}
