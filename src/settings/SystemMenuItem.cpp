#include "settings/SystemMenuItem.h"

namespace SystemMenuItems {

const QList<SystemMenuItem>& allCases()
{
    static const QList<SystemMenuItem> cases = {SystemMenuItem::copy, SystemMenuItem::paste, SystemMenuItem::cut,
                                                SystemMenuItem::selectAll, SystemMenuItem::editMenu};
    return cases;
}

QString rawValue(SystemMenuItem item)
{
    switch (item) {
    case SystemMenuItem::copy: return QStringLiteral("copy:");
    case SystemMenuItem::paste: return QStringLiteral("paste:");
    case SystemMenuItem::cut: return QStringLiteral("cut:");
    case SystemMenuItem::selectAll: return QStringLiteral("selectAll:");
    case SystemMenuItem::editMenu: return QStringLiteral("Edit");
    }
    return {};
}

std::optional<SystemMenuItem> fromRawValue(const QString& raw)
{
    for (SystemMenuItem item : allCases())
        if (rawValue(item) == raw) return item;
    return std::nullopt;
}

std::optional<QString> keyEquivalent(SystemMenuItem item)
{
    switch (item) {
    case SystemMenuItem::copy: return QStringLiteral("c");
    case SystemMenuItem::paste: return QStringLiteral("v");
    case SystemMenuItem::cut: return QStringLiteral("x");
    case SystemMenuItem::selectAll: return QStringLiteral("a");
    case SystemMenuItem::editMenu: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<quint16> keyCode(SystemMenuItem item)
{
    switch (item) {
    case SystemMenuItem::copy: return 8;
    case SystemMenuItem::paste: return 9;
    case SystemMenuItem::cut: return 7;
    case SystemMenuItem::selectAll: return 0;
    case SystemMenuItem::editMenu: return std::nullopt;
    }
    return std::nullopt;
}

bool isEditCommand(SystemMenuItem item)
{
    return item != SystemMenuItem::editMenu;
}
bool isEditMenu(SystemMenuItem item)
{
    return item == SystemMenuItem::editMenu;
}

const QSet<QString>& titles(SystemMenuItem item)
{
    static const QSet<QString> copy = {
        "Copy",    "拷贝",     "复制",       "拷貝",      "複製",    "コピー",  "복사",      "Copier",    "Copiar",
        "Copia",   "Kopieren", "Копировать", "Kopiëren",  "Kopiér",  "Kopiera", "Kopioi",    "Αντιγραφή", "Kopyala",
        "Salin",   "Sao chép", "คัดลอก",      "Копіювати", "Kopiuj",  "Másolás", "Kopírovat", "Kopírovať", "Kopiraj",
        "Копирај", "Копиране", "Kopēt",      "Kopijuoti", "Copiază", "העתק",    "نسخ",       "کپی"};
    // The Serbian title is "Уметни" (the spelling "Умеитни" would never match a real menu).
    static const QSet<QString> paste = {
        "Paste",   "粘贴",      "贴上",     "貼上",      "粘貼",    "ペースト",    "붙여넣기", "Coller",     "Pegar",
        "Incolla", "Einfügen",  "Вставить", "Plakken",   "Indsæt",  "Klistra in",  "Liitä",    "Επικόλληση", "Yapıştır",
        "Tempel",  "Dán",       "วาง",      "Вставити",  "Wklej",   "Beillesztés", "Vložit",   "Vložiť",     "Umetni",
        "Уметни",  "Поставяне", "Ielīmēt",  "Įklijuoti", "Lipește", "הדבק",        "لصق",      "چسباندن"};
    static const QSet<QString> cut = {
        "Cut",      "剪切",     "剪下",   "カット",   "잘라내기", "Couper",     "Cortar", "Taglia", "Ausschneiden",
        "Вырезать", "Knippen",  "Klip",   "Klipp ut", "Leikkaa",  "Αποκοπή",    "Kes",    "Potong", "Cắt",
        "ตัด",       "Вирізати", "Wytnij", "Kivágás",  "Vyjmout",  "Vystrihnúť", "Izreži", "Исеци",  "Изрязване",
        "Izgriezt", "Iškirpti", "Taie",   "גזור",     "قص",       "برش"};
    // The Hungarian title is "Összes kijelölése".
    static const QSet<QString> selectAll = {"Select All",
                                            "全选",
                                            "选择全部",
                                            "全選",
                                            "選擇全部",
                                            "すべて選択",
                                            "모두 선택",
                                            "Tout sélectionner",
                                            "Seleccionar todo",
                                            "Seleziona tutto",
                                            "Alles auswählen",
                                            "Выбрать все",
                                            "Alles selecteren",
                                            "Vælg alt",
                                            "Välj alla",
                                            "Valitse kaikki",
                                            "Επιλογή όλων",
                                            "Tümünü seç",
                                            "Pilih semua",
                                            "Chọn tất cả",
                                            "เลือกทั้งหมด",
                                            "Вибрати все",
                                            "Zaznacz wszystko",
                                            "Összes kijelölése",
                                            "Vybrat vše",
                                            "Vybrať všetko",
                                            "Odaberi sve",
                                            "Одабери све",
                                            "Избиране на всички",
                                            "Atlasīt visu",
                                            "Pažymėti viską",
                                            "Selectează tot",
                                            "בחר הכל",
                                            "تحديد الكل",
                                            "انتخاب همه"};
    static const QSet<QString> edit = {
        "Edit",        "编辑",       "編輯",          "編集",   "편집",    "Édition",     "Edición",
        "Modifica",    "Bearbeiten", "Редактировать", "Wijzig", "Rediger", "Redigera",    "Muokkaa",
        "Επεξεργασία", "Düzen",      "Ubah",          "Sửa",    "แก้ไข",    "Редагувати",  "Edycja",
        "Szerkesztés", "Upravit",    "Upraviť",       "Uredi",  "Уреди",   "Редактиране", "Rediģēt",
        "Redaguoti",   "Editează",   "עריכה",         "تحرير",  "ویرایش"};
    switch (item) {
    case SystemMenuItem::copy: return copy;
    case SystemMenuItem::paste: return paste;
    case SystemMenuItem::cut: return cut;
    case SystemMenuItem::selectAll: return selectAll;
    case SystemMenuItem::editMenu: return edit;
    }
    return edit;
}

bool matchesTitle(SystemMenuItem item, const std::optional<QString>& title)
{
    return title && titles(item).contains(*title);
}

}  // namespace SystemMenuItems
