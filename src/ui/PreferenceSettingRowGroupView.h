#pragma once

#include "ui/PreferenceElevatedSectionCardView.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;

// A card stacking several setting rows, with hairline separators where the caller asks.
class PreferenceSettingRowGroupView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceSettingRowGroupView(double cornerRadius = 12, QWidget* parent = nullptr);
    PreferenceElevatedSectionCardView* cardView() const { return m_cardView; }
    QVBoxLayout* stackView() const { return m_stack; }
    const QList<QPointer<QWidget>>& rows() const { return m_rows; }
    // Every arranged view, rows and separators, in order.
    QList<QWidget*> arrangedSubviews() const;
    void addRow(QWidget* view, bool separated);
    void removeAllRows();
    void refreshAppearance(std::optional<Appearance> appearance = std::nullopt);

protected:
    void viewDidChangeEffectiveAppearance() override { refreshAppearance(); }

private:
    PreferenceElevatedSectionCardView* m_cardView;
    QVBoxLayout* m_stack;
    QList<QPointer<QWidget>> m_rows;
};
