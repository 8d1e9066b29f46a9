#pragma once

#include <QByteArray>
#include <QFile>

/// One line's value in KiB of a /proc file of this process ("VmRSS:" of status, "Pss:" of
/// smaps_rollup); -1 where the system does not tell.
inline long procKiB(const char *file, const QByteArray &key) {
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

/// This process's proportional set size in KiB: its pages, each shared page divided among the
/// processes that map it (-1 where the system does not tell).
inline long proportionalKiB(const QByteArray &key = "Pss:") {
    return procKiB("/proc/self/smaps_rollup", key);
}

/// This process's resident memory in KiB (-1 where the system does not tell).
inline long residentKiB() {
    return procKiB("/proc/self/status", "VmRSS:");
}
