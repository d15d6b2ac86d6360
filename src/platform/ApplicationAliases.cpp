#include "platform/ApplicationAliases.h"

#include <utility>

namespace {
struct Alias {
    const char* linuxIdentity;
    const char* bundleIdentifier;
};

// One row per Linux identity: desktop-entry ids first, then WM_CLASS classes.
constexpr Alias kAliases[] = {
    // Password managers.
    {"org.keepassxc.KeePassXC", "org.keepassxc.keepassxc"},
    {"keepassxc", "org.keepassxc.keepassxc"},
    {"1password", "com.1password.1password"},
    {"com.bitwarden.desktop", "com.bitwarden.desktop"},
    {"bitwarden", "com.bitwarden.desktop"},
    {"enpass", "in.sinew.Enpass-Desktop"},
    {"org.gnome.seahorse.Application", "com.apple.Passwords"},
    {"seahorse", "com.apple.Passwords"},
    // File managers.
    {"org.gnome.Nautilus", "com.apple.finder"},
    {"nautilus", "com.apple.finder"},
    {"org.kde.dolphin", "com.apple.finder"},
    {"dolphin", "com.apple.finder"},
    {"thunar", "com.apple.finder"},
    {"org.xfce.thunar", "com.apple.finder"},
    {"pcmanfm", "com.apple.finder"},
    {"pcmanfm-qt", "com.apple.finder"},
    {"nemo", "com.apple.finder"},
    {"caja", "com.apple.finder"},
    // Screenshot tools, whose overlays take the press.
    {"org.flameshot.Flameshot", "com.apple.screencaptureui"},
    {"flameshot", "com.apple.screencaptureui"},
    {"org.kde.spectacle", "com.apple.screencaptureui"},
    {"spectacle", "com.apple.screencaptureui"},
    {"org.ksnip.ksnip", "com.apple.screencaptureui"},
    {"ksnip", "com.apple.screencaptureui"},
    {"org.gnome.Screenshot", "com.apple.screenshot.launcher"},
    {"gnome-screenshot", "com.apple.screenshot.launcher"},
    {"org.xfce.screenshooter", "com.apple.screenshot.launcher"},
    {"xfce4-screenshooter", "com.apple.screenshot.launcher"},
    {"snipaste", "com.snipaste"},
    // Browsers with their own title-bar geometry.
    {"google-chrome", "com.google.Chrome"},
    {"com.google.Chrome", "com.google.Chrome"},
    {"chromium", "com.google.Chrome"},
    {"chromium-browser", "com.google.Chrome"},
    {"opera", "com.operasoftware.Opera"},
    // Messaging.
    {"wechat", "com.tencent.xinWeChat"},
};
}  // namespace

std::optional<QString> ApplicationAliases::bundleIdentifierFor(const QString& linuxIdentity)
{
    for (const auto& alias : kAliases) {
        if (linuxIdentity.compare(QLatin1String(alias.linuxIdentity), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(alias.bundleIdentifier);
        }
    }
    return std::nullopt;
}

QStringList ApplicationAliases::linuxIdentitiesFor(const QString& bundleIdentifier)
{
    QStringList identities;
    for (const auto& alias : kAliases) {
        if (bundleIdentifier == QLatin1String(alias.bundleIdentifier))
            identities << QString::fromLatin1(alias.linuxIdentity);
    }
    return identities;
}
