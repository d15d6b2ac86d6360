#include "platform/x11/AtspiRoles.h"

#include "platform/AccessibilityService.h"

#include <QStringList>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

namespace AtspiRoles {

bool isSecure(int role) { return role == ATSPI_ROLE_PASSWORD_TEXT; }

AXRole map(const Facts& f) {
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
    case ATSPI_ROLE_TERMINAL:
        return f.singleLine && !f.multiLine ? r("AXTextField") : r("AXTextArea");
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
    case ATSPI_ROLE_DOCUMENT_PRESENTATION:
    case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
        return f.editable ? r("AXTextArea") : r("AXGroup");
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
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM: return r("AXMenuItem");
    case ATSPI_ROLE_SEPARATOR:
        return f.parentRole == ATSPI_ROLE_MENU || f.parentRole == ATSPI_ROLE_POPUP_MENU ? r("AXMenuItem") : r("AXSplitter");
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

std::optional<MenuShortcut> parseKeyBinding(const QString& binding) {
    // GTK gives "mnemonic;path;accelerator"; others give the accelerator alone.
    const QStringList parts = binding.split(QLatin1Char(';'));
    QString accelerator = parts.size() >= 3 ? parts[2] : parts.size() == 1 ? parts[0] : QString();
    accelerator = accelerator.trimmed();
    if (accelerator.isEmpty()) return std::nullopt;
    MenuShortcut shortcut;
    bool command = false;
    qint64 bits = 0;
    while (accelerator.startsWith(QLatin1Char('<'))) {
        const qsizetype close = accelerator.indexOf(QLatin1Char('>'));
        if (close < 0) return std::nullopt;
        const QString modifier = accelerator.mid(1, close - 1).toLower();
        accelerator = accelerator.mid(close + 1);
        if (modifier == QLatin1String("control") || modifier == QLatin1String("ctrl") || modifier == QLatin1String("primary") ||
            modifier == QLatin1String("ctl")) {
            command = true;
        } else if (modifier == QLatin1String("shift") || modifier == QLatin1String("shft")) {
            bits |= AXMenuItemModifier::shift;
        } else if (modifier == QLatin1String("alt") || modifier == QLatin1String("mod1") || modifier == QLatin1String("meta")) {
            bits |= AXMenuItemModifier::option;
        } else if (modifier == QLatin1String("super") || modifier == QLatin1String("hyper") || modifier == QLatin1String("mod4")) {
            bits |= AXMenuItemModifier::control;
        }
    }
    if (accelerator.isEmpty()) return std::nullopt;
    if (accelerator.size() == 1) {
        shortcut.character = accelerator.toUpper();
    } else {
        static const struct { const char* name; const char* character; } named[] = {
            {"plus", "+"}, {"minus", "-"}, {"equal", "="}, {"comma", ","}, {"period", "."}, {"slash", "/"},
            {"backslash", "\\"}, {"semicolon", ";"}, {"apostrophe", "'"}, {"bracketleft", "["}, {"bracketright", "]"},
            {"grave", "`"}, {"space", " "}, {"question", "?"}, {"KP_Add", "+"}, {"KP_Subtract", "-"},
        };
        for (const auto& entry : named) {
            if (accelerator.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) shortcut.character = QString::fromLatin1(entry.character);
        }
        if (shortcut.character.isEmpty()) return std::nullopt;  // function and editing keys have no command character
    }
    if (!command) bits |= AXMenuItemModifier::noCommand;
    shortcut.modifiers = bits;
    return shortcut;
}

}  // namespace AtspiRoles
