#pragma once

#include <QString>

#include <mutex>

// A shared library opened on its first use instead of at start: the dynamic loader's work for a
// large library and its dependencies (mapping, relocation) is then paid only by a process that
// needs it. Opened with RTLD_GLOBAL, so that symbols looked up by name later
// (dlsym(RTLD_DEFAULT, ...)) are found as if it had been linked.
class OnDemandLibrary {
public:
    // fileName: the soname (as DT_NEEDED would name it); purpose: what is lost without it, for the log.
    OnDemandLibrary(QString fileName, QString purpose);
    OnDemandLibrary(const OnDemandLibrary&) = delete;
    OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

    // Opens the library on the first call, from any thread; later calls answer the same. A library
    // that cannot be opened is written to the system log once, with the loader's reason.
    bool load();
    // The named entry point after a successful load, else none.
    void* symbol(const char* name) const;
    // The loader's reason of a failed load; empty otherwise.
    QString errorString() const;
    const QString& fileName() const { return m_fileName; }

    // Whether this process has a file of that name (a prefix such as "libvips.so") mapped now.
    static bool isMapped(const QString& fileNamePrefix);

private:
    QString m_fileName;
    QString m_purpose;
    std::once_flag m_once;
    void* m_handle = nullptr;
    QString m_error;
};
