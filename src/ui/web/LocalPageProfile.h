#pragma once

#include <QString>

class LocalPage;
class LocalPageSchemeHandler;
class QObject;
class QWebEngineProfile;

// The one browser profile of all our pages, off the record. A profile of its own per view made
// every view start a renderer process of its own; sharing one lets the engine keep a renderer
// ready for the next page. Each page host serves its own folder through our scheme, so pages of
// different hosts stay apart as different origins (storage, scripts), and a request for another
// host's files is refused. The profile goes, with any renderer it keeps, a while after the last
// page released it. Main thread only.
namespace LocalPageProfile {
struct Lease {
    QWebEngineProfile* profile = nullptr;
    // What serves the host's folder; give it back to release().
    LocalPageSchemeHandler* folder = nullptr;
};

// The profile, made on first use, and the folder served for the host until released. Several
// leases of one host may live at once; the latest one's folder is served.
Lease acquire(const QString& pageHost, const QString& folder);
// Call after the lease's pages were deleted.
void release(LocalPageSchemeHandler* folder);
// Whether the profile exists.
bool exists();
// A page made ahead, its renderer started, for the next view: a renderer takes longer to start
// than the rest of a window. Made on request once the profile exists, never before the first
// page; it goes with the profile.
void prepareStandby();
// The page made ahead, now the parent's, or none; its host and rules are still to be set.
LocalPage* takeStandby(QObject* parent);
// The page waiting, if any (tests).
LocalPage* standby();
// Makes the profile and its page made ahead before any view asks: the engine's start and the
// first renderer's leave the first window. Without a lease the profile goes after the idle
// lifetime, counted from now; a lease held or a page made ahead stays as it is.
void warmUp();
// How long the profile stays after its last lease went (tests shorten it).
void setIdleLifetime(int milliseconds);
}  // namespace LocalPageProfile
