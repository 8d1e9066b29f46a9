#pragma once

#include <csignal>
#include <sys/resource.h>

/// While it lives, no regular file of this process is written past its first byte: a full disk as
/// the kernel reports it to the writer (every such write fails). Pipes and sockets are not touched,
/// so the test's output goes on.
class FullDisk {
public:
    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN); // the failed write is reported as an error, not a signal
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit full = m_before;
        full.rlim_cur = 1;
        m_on = setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~FullDisk() { end(); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    [[nodiscard]] bool isOn() const { return m_on; }
    /// Space again.
    void end() {
        if (m_on)
            setrlimit(RLIMIT_FSIZE, &m_before);
        m_on = false;
    }

private:
    rlimit m_before{};
    bool m_on = false;
};
