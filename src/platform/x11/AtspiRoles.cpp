#include "platform/x11/AtspiRoles.h"

#include "platform/AccessibilityService.h"

#include <QStringList>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

namespace AtspiRoles {

bool isSecure(int role)
{
    return role == ATSPI_ROLE_PASSWORD_TEXT;
}

AXRole map(const Facts& f)
{
    auto r = [](const char* role, const char* subrole = "") {
        return AXRole{QString::fromLatin1(role), QString::fromLatin1(subrole)};
    };
    switch (f.role) {
    case ATSPI_ROLE_APPLICATION: return r("AXApplication");
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW: return r("AXWindow", "AXStandardWindow");
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_COLOR_CHOOSER:
    case ATSPI_ROLE_FONT_CHOOSER: return r("AXWindow", "AXDialog");
    case ATSPI_ROLE_PUSH_BUTTON: return r("AXButton");
    case ATSPI_ROLE_PUSH_BUTTON_MENU: return r("AXMenuButton");
    case ATSPI_ROLE_TOGGLE_BUTTON: return r("AXCheckBox", "AXToggle");
    case ATSPI_ROLE_CHECK_BOX: return r("AXCheckBox");
    case ATSPI_ROLE_RADIO_BUTTON: return r("AXRadioButton");
    case ATSPI_ROLE_PASSWORD_TEXT: return r("AXTextField", "AXSecureTextField");
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_EDITBAR: return r("AXTextField");
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_TERMINAL: return f.singleLine && !f.multiLine ? r("AXTextField") : r("AXTextArea");
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
    case ATSPI_ROLE_DOCUMENT_PRESENTATION:
    case ATSPI_ROLE_DOCUMENT_SPREADSHEET: return f.editable ? r("AXTextArea") : r("AXGroup");
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME: return r("AXWebArea");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_ACCELERATOR_LABEL:
    case ATSPI_ROLE_DESCRIPTION_TERM:
    case ATSPI_ROLE_DESCRIPTION_VALUE: return r("AXStaticText");
    case ATSPI_ROLE_COMBO_BOX: return f.editable || f.hasEditableChild ? r("AXComboBox") : r("AXPopUpButton");
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_DIAL: return r("AXSlider");
    case ATSPI_ROLE_SPIN_BUTTON: return r("AXIncrementor");
    case ATSPI_ROLE_SCROLL_BAR: return r("AXScrollBar");
    case ATSPI_ROLE_SCROLL_PANE: return r("AXScrollArea");
    case ATSPI_ROLE_SPLIT_PANE: return r("AXSplitGroup");
    case ATSPI_ROLE_PAGE_TAB_LIST: return r("AXTabGroup");
    case ATSPI_ROLE_PAGE_TAB: return r("AXRadioButton");
    case ATSPI_ROLE_TABLE: return r("AXTable");
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE: return r("AXOutline");
    case ATSPI_ROLE_TABLE_ROW: return r("AXRow", "AXTableRow");
    case ATSPI_ROLE_TREE_ITEM: return r("AXRow", "AXOutlineRow");
    case ATSPI_ROLE_TABLE_CELL: return r("AXCell");
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER: return r("AXColumn");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_DESCRIPTION_LIST: return r("AXList");
    case ATSPI_ROLE_LIST_ITEM: return r("AXRow");
    case ATSPI_ROLE_MENU_BAR: return r("AXMenuBar");
    case ATSPI_ROLE_MENU:
        if (f.parentRole == ATSPI_ROLE_MENU_BAR) return r("AXMenuBarItem");
        if (f.parentRole == ATSPI_ROLE_MENU || f.parentRole == ATSPI_ROLE_POPUP_MENU) return r("AXMenuItem");
        return r("AXMenu");
    case ATSPI_ROLE_POPUP_MENU: return r("AXMenu");
    case ATSPI_ROLE_MENU_ITEM:
        // Qt presents the menus of a menu bar as items that hold the menu.
        return f.parentRole == ATSPI_ROLE_MENU_BAR ? r("AXMenuBarItem") : r("AXMenuItem");
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM: return r("AXMenuItem");
    case ATSPI_ROLE_SEPARATOR:
        return f.parentRole == ATSPI_ROLE_MENU || f.parentRole == ATSPI_ROLE_POPUP_MENU ? r("AXMenuItem")
                                                                                        : r("AXSplitter");
    case ATSPI_ROLE_TOOL_BAR: return r("AXToolbar");
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_DESKTOP_ICON:
    case ATSPI_ROLE_ANIMATION: return r("AXImage");
    case ATSPI_ROLE_LINK: return r("AXLink");
    case ATSPI_ROLE_PROGRESS_BAR: return r("AXProgressIndicator");
    case ATSPI_ROLE_LEVEL_BAR:
    case ATSPI_ROLE_RATING: return r("AXLevelIndicator");
    case ATSPI_ROLE_TOOL_TIP: return r("AXHelpTag");
    case ATSPI_ROLE_RULER: return r("AXRuler");
    case ATSPI_ROLE_CANVAS:
    case ATSPI_ROLE_DRAWING_AREA: return r("AXLayoutArea");
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_BLOCK_QUOTE:
    case ATSPI_ROLE_ARTICLE:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_LOG:
    case ATSPI_ROLE_STATUS_BAR:
    case ATSPI_ROLE_INFO_BAR:
    case ATSPI_ROLE_NOTIFICATION:
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_FOOTER:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_GLASS_PANE:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_OPTION_PANE:
    case ATSPI_ROLE_DIRECTORY_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_EMBEDDED:
    case ATSPI_ROLE_CALENDAR:
    case ATSPI_ROLE_DATE_EDITOR:
    case ATSPI_ROLE_PAGE:
    case ATSPI_ROLE_DESKTOP_FRAME:
    case ATSPI_ROLE_HTML_CONTAINER: return r("AXGroup");
    default: return r("AXUnknown");
    }
}

namespace {
struct ModifierName {
    const char* name;
    int kind;  // 0 command, 1 shift, 2 option, 3 control
};
const ModifierName kModifierNames[] = {
    {"control", 0}, {"ctrl", 0}, {"primary", 0}, {"ctl", 0},   {"shift", 1}, {"shft", 1},
    {"alt", 2},     {"mod1", 2}, {"super", 3},   {"hyper", 3}, {"mod4", 3},  {"meta", 3},
};

std::optional<int> modifierKind(const QString& name)
{
    for (const auto& modifier : kModifierNames)
        if (name.compare(QLatin1String(modifier.name), Qt::CaseInsensitive) == 0) return modifier.kind;
    return std::nullopt;
}
}  // namespace

std::optional<MenuShortcut> parseKeyBinding(const QString& binding)
{
    // GTK gives "mnemonic;path;accelerator" with the accelerator as "<Control>c"; Qt gives the
    // shortcut as "Ctrl+Shift+Z".
    const QStringList parts = binding.split(QLatin1Char(';'));
    QString accelerator = parts.size() >= 3 ? parts[2] : parts[0];
    accelerator = accelerator.trimmed();
    if (accelerator.isEmpty()) return std::nullopt;
    QList<int> kinds;
    QString key;
    if (accelerator.startsWith(QLatin1Char('<'))) {
        while (accelerator.startsWith(QLatin1Char('<'))) {
            const qsizetype close = accelerator.indexOf(QLatin1Char('>'));
            if (close < 0) return std::nullopt;
            if (auto kind = modifierKind(accelerator.mid(1, close - 1))) kinds << *kind;
            accelerator = accelerator.mid(close + 1);
        }
        key = accelerator;
    } else {
        // "Ctrl++" ends in the plus key itself.
        QStringList tokens = accelerator.split(QLatin1Char('+'));
        if (accelerator.endsWith(QLatin1String("++"))) {
            tokens = accelerator.chopped(2).split(QLatin1Char('+'));
            tokens << QStringLiteral("+");
        }
        key = tokens.takeLast();
        for (const QString& token : tokens) {
            auto kind = modifierKind(token.trimmed());
            if (!kind) return std::nullopt;
            kinds << *kind;
        }
    }
    if (key.isEmpty()) return std::nullopt;
    MenuShortcut shortcut;
    if (key.size() == 1) {
        shortcut.character = key.toUpper();
    } else {
        static const struct {
            const char* name;
            const char* character;
        } named[] = {
            {"plus", "+"},       {"minus", "-"},       {"equal", "="},        {"comma", ","},
            {"period", "."},     {"slash", "/"},       {"backslash", "\\"},   {"semicolon", ";"},
            {"apostrophe", "'"}, {"bracketleft", "["}, {"bracketright", "]"}, {"grave", "`"},
            {"space", " "},      {"question", "?"},    {"KP_Add", "+"},       {"KP_Subtract", "-"},
        };
        for (const auto& entry : named) {
            if (key.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
                shortcut.character = QString::fromLatin1(entry.character);
        }
        if (shortcut.character.isEmpty()) return std::nullopt;  // function and editing keys have no command character
    }
    bool command = false;
    for (int kind : kinds) {
        if (kind == 0)
            command = true;
        else if (kind == 1)
            shortcut.modifiers |= AXMenuItemModifier::shift;
        else if (kind == 2)
            shortcut.modifiers |= AXMenuItemModifier::option;
        else
            shortcut.modifiers |= AXMenuItemModifier::control;
    }
    if (!command) shortcut.modifiers |= AXMenuItemModifier::noCommand;
    return shortcut;
}

}  // namespace AtspiRoles
