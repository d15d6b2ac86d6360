#include "clipboard/model/ClipboardHistoryLocalSyncDiagnosticsSnapshot.h"

#include "foundation/Text.h"

QString ClipboardHistoryLocalSyncDiagnosticsSnapshot::shortLocalDeviceID() const
{
    if (Text::graphemeCount(localDeviceID) < 13) return localDeviceID;
    return Text::prefixGraphemes(localDeviceID, 8) + QStringLiteral("...") + Text::suffixGraphemes(localDeviceID, 4);
}
