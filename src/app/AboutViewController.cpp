#include "app/AboutViewController.h"

#include "diagnostics/BuildInfo.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Appearance.h"
#include "ui/Colors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QColor aboutRgb(int r, int g, int b, double alpha)
{
    return SystemColors::rgb(r, g, b, alpha);
}

// The rounded link button: a quiet fill that turns to the accent while hovered or pressed.
class AboutPillButton : public QPushButton {
public:
    AboutPillButton(const QString& title, QWidget* parent) : QPushButton(title, parent)
    {
        setFixedSize(100, 32);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        setFont(font);
        applyStyle(false);
    }

    void applyStyle(bool animated)
    {
        const bool dark = isDarkAppearance(this);
        const bool accent = m_hovering || m_pressed;
        const QColor target = accent ? SystemColors::withAlpha(AppearanceManager::accentColor(), dark ? 0.16 : 0.1)
                                     : (dark ? SystemColors::white(0.085) : SystemColors::white(0.72));
        const QColor from = m_fill.isValid() ? m_fill : target;
        QPointer<AboutPillButton> self(this);
        UiAnimations::run(this, animated ? 0.18 : 0, [self, from, target](double t) {
            if (!self) return;
            self->m_fill = QColor::fromRgbF(from.redF() + (target.redF() - from.redF()) * t,
                                            from.greenF() + (target.greenF() - from.greenF()) * t,
                                            from.blueF() + (target.blueF() - from.blueF()) * t,
                                            from.alphaF() + (target.alphaF() - from.alphaF()) * t);
            self->update();
        });
    }
    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_pressed; }
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = isDarkAppearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(QPen(dark ? SystemColors::white(0.16) : aboutRgb(118, 157, 200, 0.32), 0.5));
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, 16, 16);
        painter.setPen(dark ? SystemColors::white(0.92) : aboutRgb(23, 32, 51, 0.94));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent* event) override
    {
        QPushButton::enterEvent(event);
        if (m_hovering) return;
        m_hovering = true;
        applyStyle(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QPushButton::leaveEvent(event);
        if (!m_hovering) return;
        m_hovering = false;
        applyStyle(true);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = true;
        applyStyle(false);
        QPushButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_pressed = false;
        applyStyle(false);
        QPushButton::mouseReleaseEvent(event);
    }
    bool event(QEvent* event) override
    {
        const bool handled = QPushButton::event(event);
        if (event->type() == AppearanceManager::appearanceChangeEventType()) applyStyle(false);
        return handled;
    }

private:
    bool m_hovering = false;
    bool m_pressed = false;
    QColor m_fill;
};

void aboutOpen(const QUrl& url)
{
    if (!url.isValid()) return;
    if (Workspace* workspace = Platform::current().workspace) workspace->openURL(url);
}

QLabel* aboutLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QIcon aboutIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon(QStringLiteral(":/cn.corvane.quivyx.svg"));
    return icon;
}

QPixmap aboutApplicationIcon(qreal devicePixelRatio)
{
    const QIcon icon = aboutIcon();
    QPixmap pixmap(QSize(128, 128) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (icon.isNull()) return pixmap;
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, 128, 128));
    return pixmap;
}
}  // namespace

AboutViewController::AboutViewController(QWidget* parent) : QWidget(parent)
{
    Q_INIT_RESOURCE(app_resources);
    setAttribute(Qt::WA_StyledBackground, false);
    buildLayout();
    applyAppearance();
}

QString AboutViewController::versionLine(const QVariant& shortVersion, const QVariant& build)
{
    const QString version =
        shortVersion.typeId() == QMetaType::QString ? shortVersion.toString() : QStringLiteral("1.0.0");
    const QString number = build.typeId() == QMetaType::QString ? build.toString() : QStringLiteral("1");
    return tr("Version") + QLatin1Char(' ') + version + QStringLiteral(" (") + tr("Build") + QLatin1Char(' ') + number +
           QLatin1Char(')');
}

void AboutViewController::buildLayout()
{
    m_stack = new QWidget(this);
    m_stackView = new QVBoxLayout(m_stack);
    m_stackView->setContentsMargins(0, 0, 0, 0);
    m_stackView->setSpacing(0);
    buildIcon();
    buildTitle();
    buildLinks();
    m_copyrightLabel = aboutLabel(tr("Copyright © 2026 Corvane. All rights reserved."), 11, QFont::Medium, this);
    applyLabelColors();
}

void AboutViewController::buildIcon()
{
    auto* container = new QWidget(m_stack);
    container->setFixedSize(128, 128);
    auto* shadow = new QGraphicsDropShadowEffect(container);
    shadow->setColor(SystemColors::black(0.07));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(24);
    container->setGraphicsEffect(shadow);
    m_iconImageView = new QLabel(container);
    m_iconImageView->setTextFormat(Qt::PlainText);
    m_iconImageView->setGeometry(0, 0, 128, 128);
    m_iconImageView->setScaledContents(true);
    m_stackView->addWidget(container, 0, Qt::AlignHCenter);
    m_stackView->addSpacing(32);
}

void AboutViewController::buildTitle()
{
    m_appNameLabel = aboutLabel(QStringLiteral("Quivyx"), 36, QFont::Bold, m_stack);
    m_stackView->addWidget(m_appNameLabel, 0, Qt::AlignHCenter);
    m_stackView->addSpacing(8);
    m_versionLabel =
        aboutLabel(versionLine(QString::fromLatin1(QUIVYX_VERSION_STRING), QString::fromLatin1(QUIVYX_BUILD_STRING)),
                   14, QFont::Medium, m_stack);
    m_stackView->addWidget(m_versionLabel, 0, Qt::AlignHCenter);
    m_stackView->addSpacing(10);
    m_descriptionLabel =
        aboutLabel(tr("Select text anywhere and Quivyx offers the actions that fit it, from a small toolbar right "
                      "beside your selection."),
                   14, QFont::Normal, m_stack);
    m_descriptionLabel->setWordWrap(true);
    // Wrapped at 350 points at most; a label in a layout would otherwise wrap at its own guess.
    const int descriptionWidth =
        std::min(350, m_descriptionLabel->fontMetrics().horizontalAdvance(m_descriptionLabel->text()) + 1);
    m_descriptionLabel->setFixedWidth(descriptionWidth);
    m_descriptionLabel->setMinimumHeight(m_descriptionLabel->heightForWidth(descriptionWidth));
    m_stackView->addWidget(m_descriptionLabel, 0, Qt::AlignHCenter);
    m_stackView->addSpacing(40);
}

void AboutViewController::buildLinks()
{
    auto* row = new QWidget(m_stack);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const struct {
        QString title;
        void (AboutViewController::*action)();
    } links[] = {{tr("Website"), &AboutViewController::openWebsite},
                 {tr("Forum"), &AboutViewController::openForum},
                 {tr("Feedback"), &AboutViewController::openFeedback}};
    for (const auto& link : links) {
        auto* button = new AboutPillButton(link.title, row);
        connect(button, &QPushButton::clicked, this, link.action);
        layout->addWidget(button);
        m_buttons << button;
    }
    m_buttons[1]->setToolTip(forumURL.toString());
    m_stackView->addWidget(row, 0, Qt::AlignHCenter);
}

void AboutViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stack sits 20 points above the centre; the copyright 24 points above the bottom.
    const QSize stack = m_stack->sizeHint();
    m_stack->setGeometry((width() - stack.width()) / 2, (height() - stack.height()) / 2 - 20, stack.width(),
                         stack.height());
    const QSize copyright = m_copyrightLabel->sizeHint();
    m_copyrightLabel->setGeometry((width() - copyright.width()) / 2, height() - 24 - copyright.height(),
                                  copyright.width(), copyright.height());
}

void AboutViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolvePreferenceCanvasColor(AppearanceManager::effectiveAppearance(this)));
}

bool AboutViewController::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == AppearanceManager::appearanceChangeEventType()) applyAppearance();
    return handled;
}

void AboutViewController::applyAppearance()
{
    update();
    applyLabelColors();
}

void AboutViewController::applyLabelColors()
{
    const bool dark = isDarkAppearance(this);
    auto paint = [](QLabel* label, const QColor& color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    paint(m_appNameLabel, dark ? SystemColors::white(0.92) : aboutRgb(23, 32, 51, 0.94));
    const QColor secondary = dark ? SystemColors::white(0.68) : aboutRgb(83, 97, 119, 0.86);
    paint(m_versionLabel, secondary);
    paint(m_descriptionLabel, secondary);
    paint(m_copyrightLabel, dark ? SystemColors::white(0.52) : aboutRgb(107, 120, 141, 0.78));

    // The icon, clipped to its rounded square with a thin border.
    const qreal ratio = devicePixelRatioF();
    QPixmap framed(QSize(128, 128) * ratio);
    framed.setDevicePixelRatio(ratio);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 128, 128), 32, 32);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, aboutApplicationIcon(ratio));
    painter.setClipping(false);
    painter.setPen(QPen(dark ? SystemColors::white(0.13) : aboutRgb(118, 157, 200, 0.22), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 127, 127), 32, 32);
    painter.end();
    m_iconImageView->setPixmap(framed);
}

void AboutViewController::openWebsite()
{
    aboutOpen(websiteURL);
}

void AboutViewController::openForum()
{
    aboutOpen(forumURL);
}

void AboutViewController::openFeedback()
{
    aboutOpen(feedbackURL);
}

namespace {
QPointer<AboutViewController>& aboutWindow()
{
    static QPointer<AboutViewController> window;
    return window;
}
}  // namespace

AboutViewController* AboutViewController::window()
{
    return aboutWindow();
}

void AboutViewController::showWindow()
{
    QPointer<AboutViewController>& window = aboutWindow();
    if (!window) {
        window = new AboutViewController();
        window->setWindowFlags(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(tr("About Quivyx"));
        window->resize(560, 560);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void AboutViewController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isWindow()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
