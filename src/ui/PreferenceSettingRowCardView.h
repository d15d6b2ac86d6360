#pragma once

#include "ui/PreferenceElevatedSectionCardView.h"
#include "ui/SettingRowView.h"

#include <optional>

// A card around exactly one setting row; the whole row can become one click target.
class PreferenceSettingRowCardView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceSettingRowCardView(double cornerRadius = 12, QWidget* parent = nullptr);
    SettingRowView* rowView() const { return m_rowView; }
    PreferenceElevatedSectionCardView* cardView() const { return m_cardView; }
    void setClickAction(std::function<void()> action, QWidget* clickThroughView = nullptr);
    void refreshAppearance(std::optional<Appearance> appearance = std::nullopt);

protected:
    void viewDidChangeEffectiveAppearance() override { refreshAppearance(); }

private:
    SettingRowView* m_rowView;
    PreferenceElevatedSectionCardView* m_cardView;
};
