#include "foundation/OnDemandLibrary.h"

#include "foundation/SystemLog.h"

#include <QFile>

#include <dlfcn.h>

OnDemandLibrary::OnDemandLibrary(QString fileName, QString purpose)
    : m_fileName(std::move(fileName)), m_purpose(std::move(purpose))
{}

bool OnDemandLibrary::load()
{
    std::call_once(m_once, [this] {
        m_handle = dlopen(QFile::encodeName(m_fileName).constData(), RTLD_NOW | RTLD_GLOBAL);
        if (m_handle) return;
        const char* reason = dlerror();
        m_error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
        const QString line = QStringLiteral("Quivyx: %1 cannot be loaded, so %2 are unavailable: %3")
                                 .arg(m_fileName, m_purpose, m_error);
        qWarning("%s", qPrintable(line));
        systemLogError(line);
    });
    return m_handle != nullptr;
}

void* OnDemandLibrary::symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

QString OnDemandLibrary::errorString() const
{
    return m_error;
}

bool OnDemandLibrary::isMapped(const QString& fileNamePrefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    const QByteArray needle = '/' + QFile::encodeName(fileNamePrefix);
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains(needle)) return true;
    return false;
}
