#include "access/AccessStrings.h"

#include "foundation/Localization.h"

void registerAccessStrings()
{
    static const bool registered = [] {
        Localization::addEnglish({
            {"BasicMode_Paste_Warning", "Basic mode: the result is on the clipboard. Paste it with Ctrl+V."},
            {"BasicMode_Cut_Warning", "Basic mode: the text is on the clipboard. Cut it yourself with Ctrl+X."},
        });
        return true;
    }();
    (void)registered;
}
