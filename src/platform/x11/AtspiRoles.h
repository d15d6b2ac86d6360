#pragma once

#include <QString>

#include <optional>
#include <utility>

// The one table from AT-SPI roles and states to the accessibility roles and subroles of the
// layer's interface ("AXTextArea", "AXSecureTextField" ...). Pure: the caller reads the role,
// the few states that matter and the parent's role.
namespace AtspiRoles {

struct Facts {
    int role = 0;         // AtspiRole
    int parentRole = -1;  // AtspiRole of the parent, -1 unknown
    bool multiLine = false;
    bool singleLine = false;
    bool editable = false;
    bool hasEditableChild = false;  // combo boxes with an entry
};

struct AXRole {
    QString role;
    QString subrole;  // empty: none
};

AXRole map(const Facts& facts);
// A password field: its text and value are never read.
bool isSecure(int role);

// A menu item's key binding as AT-SPI gives it ("c;<Alt>e:c;<Control>c" or "<Primary><Shift>z")
// in the menu-item shape: the command character (upper case) and the modifier bits, where
// Ctrl is Command, Super is Control and Alt is Option. Absent when there is no accelerator.
struct MenuShortcut {
    QString character;
    qint64 modifiers = 0;
};
std::optional<MenuShortcut> parseKeyBinding(const QString& binding);

}  // namespace AtspiRoles
