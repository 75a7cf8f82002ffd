#pragma once

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a file impossible to write for this process and the programs it starts, while the
// object lives: its permission bits for a user, a read-only bind mount of the file onto itself
// for root (whom permission bits do not stop). Check ok(): without either the test skips.
class ScopedReadOnlyFile {
public:
    explicit ScopedReadOnlyFile(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        struct stat status { };
        if (::stat(m_path.constData(), &status) != 0)
            return;
        m_mode = status.st_mode & 07777;
        if (::geteuid() != 0) {
            m_chmodded = ::chmod(m_path.constData(), 0444) == 0;
        } else if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr)
            == 0) {
            m_mounted = true;
            ::mount(
                nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        }
        m_ok = ::access(m_path.constData(), W_OK) != 0;
    }
    ~ScopedReadOnlyFile()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
    }
    ScopedReadOnlyFile(const ScopedReadOnlyFile&) = delete;
    ScopedReadOnlyFile& operator=(const ScopedReadOnlyFile&) = delete;

    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    mode_t m_mode = 0600;
    bool m_mounted = false;
    bool m_chmodded = false;
    bool m_ok = false;
};
