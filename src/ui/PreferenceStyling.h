#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <utility>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class PreferenceGlassIconButton;

// Fixed sizes of the glass controls are named constraints on the control, kept per widget by
// identifier, so a second styling call updates them instead of adding more and other pages can
// find and remove them.
namespace PreferenceSizeConstraintIdentifiers {
inline const QString textFieldHeight = QStringLiteral("PreferenceUIGlassTextFieldHeight");
inline const QString textFieldWidth = QStringLiteral("PreferenceUIGlassTextFieldWidth");
inline const QString popupHeight = QStringLiteral("PreferenceUIGlassPopupHeight");
inline const QString popupWidth = QStringLiteral("PreferenceUIGlassPopupWidth");
inline const QString actionMinWidth = QStringLiteral("PreferenceUIActionMinWidth");
inline const QString actionHeight = QStringLiteral("PreferenceUIActionHeight");
}  // namespace PreferenceSizeConstraintIdentifiers

struct PreferenceSizeConstraint {
    enum class Anchor { width, height };
    enum class Relation { equal, greaterOrEqual };
    QString identifier;
    Anchor anchor = Anchor::height;
    Relation relation = Relation::equal;
    double constant = 0;
};

QList<PreferenceSizeConstraint> preferenceSizeConstraints(const QWidget* view);
std::optional<PreferenceSizeConstraint> preferenceSizeConstraint(const QWidget* view, const QString& identifier);
// The first constraint with the identifier gets the constant; else a new one is made.
void setPreferenceSizeConstraint(
    QWidget* view, const QString& identifier, PreferenceSizeConstraint::Anchor anchor, double constant,
    PreferenceSizeConstraint::Relation relation = PreferenceSizeConstraint::Relation::equal);
void removePreferenceSizeConstraint(QWidget* view, const QString& identifier);
void ensurePreferenceActionButtonSizeConstraints(QWidget* button);

QFont pixelFont(int px, QFont::Weight weight = QFont::Normal);

QColor resolvePreferenceGlassFieldFillColor(const Appearance& appearance);
void stylePreferenceGlassTextField(QLineEdit* field, std::optional<double> width, bool alignsRight,
                                   const Appearance& appearance);
void stylePreferenceGlassPopUpButton(QComboBox* popup, std::optional<double> width, const Appearance& appearance);
void stylePreferenceGlassIconButton(QAbstractButton* button, const Appearance& appearance, double cornerRadius);
void stylePreferenceGlassActionButton(QAbstractButton* button, bool isPrimary);

QLabel* makePreferenceCaptionLabel(const QString& text);
QWidget* makeControlWithUnitLabel(QWidget* control, const QString& unit);
QWidget* makePreferenceControlRow(const QString& title, const std::optional<QString>& subtitle, QWidget* control);
// The header of a sheet with a close button wired to the callback; the caller places the header.
std::pair<QWidget*, PreferenceGlassIconButton*> makePreferenceSheetHeader(const QString& title,
                                                                          std::function<void()> closeAction);

namespace PreferenceTextColors {
QColor placeholder(const Appearance& a);  // white 0.74 / (107, 120, 141) 0.74
QColor fieldBorder(const Appearance& a);  // white 0.105 / white 0.72
}  // namespace PreferenceTextColors
