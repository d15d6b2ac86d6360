#pragma once

#include "ui/LayerWidget.h"

#include <QPointer>
#include <optional>

class QLabel;
class KitButton;

// The long description of a page, shown in a popover.
class PreferenceHeaderDescriptionPopoverView : public LayerWidget {
    Q_OBJECT
public:
    PreferenceHeaderDescriptionPopoverView(const QString& summary, const QString& detail, QWidget* parent = nullptr);
    void applyColors();
    QLabel* summaryLabel() const { return m_summaryLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }

protected:
    void viewDidChangeEffectiveAppearance() override { applyColors(); }

private:
    QLabel* m_summaryLabel;
    QLabel* m_detailLabel;
};

// The one-line summary under a page title, with an information button that opens a popover
// holding the long description.
class PreferenceHeaderDescriptionView : public LayerWidget {
    Q_OBJECT
public:
    PreferenceHeaderDescriptionView(const QString& summary, const QString& detail, QWidget* parent = nullptr);

    QLabel* summaryLabel() const { return m_summaryLabel; }
    KitButton* detailButton() const { return m_detailButton; }
    QWidget* popover() const { return m_popover; }
    bool isPopoverShown() const;
    QFont labelFont() const;
    void setLabelFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& c)
    {
        m_textColor = c;
        applyColors();
    }
    std::optional<QColor> iconColor() const { return m_iconColor; }
    void setIconColor(std::optional<QColor> c)
    {
        m_iconColor = c;
        applyColors();
    }
    void setTexts(const QString& summary, const QString& detail);
    void applyColors();
    void togglePopover();
    QSize sizeHint() const override;
    PreferenceHeaderDescriptionPopoverView* popoverContent() const { return m_popoverContent; }

protected:
    void viewDidChangeEffectiveAppearance() override { applyColors(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_summaryLabel;
    KitButton* m_detailButton;
    QWidget* m_popover;
    QPointer<PreferenceHeaderDescriptionPopoverView> m_popoverContent;
    QString m_summaryText, m_detailText;
    QColor m_textColor;
    std::optional<QColor> m_iconColor;
};
