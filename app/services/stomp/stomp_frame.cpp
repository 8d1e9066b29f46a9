#include "stomp_frame.h"

#include <cstring>

namespace {

bool isKnownCommand(QByteArrayView command) {
    static constexpr const char *commands[] = {
        "MESSAGE",     "CONNECTED", "RECEIPT", "ERROR", "CONNECT", "STOMP", "SEND",      "SUBSCRIBE",
        "UNSUBSCRIBE", "ACK",       "NACK",    "BEGIN", "COMMIT",  "ABORT", "DISCONNECT"};
    for (const char *known : commands) {
        if (command == QByteArrayView(known))
            return true;
    }
    return false;
}

// CONNECT and CONNECTED keep their header bytes as they are, for 1.0 peers.
bool escapes(const QByteArray &command) {
    return command != "CONNECT" && command != "CONNECTED";
}

QByteArray escape(const QByteArray &in) {
    QByteArray out;
    out.reserve(in.size());
    for (const char c : in) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case ':':
            out += "\\c";
            break;
        default:
            out += c;
        }
    }
    return out;
}

/// Undoes the header escapes; false on an escape STOMP 1.2 does not define.
bool unescape(QByteArrayView in, QByteArray &out) {
    if (!in.contains('\\')) { // the usual case: one copy, no per-byte work
        out = in.toByteArray();
        return true;
    }
    out.resize(in.size());
    char *o = out.data();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\') {
            *o++ = c;
            continue;
        }
        if (++i == in.size())
            return false; // a trailing backslash
        switch (in[i]) {
        case '\\':
            *o++ = '\\';
            break;
        case 'n':
            *o++ = '\n';
            break;
        case 'r':
            *o++ = '\r';
            break;
        case 'c':
            *o++ = ':';
            break;
        default:
            return false;
        }
    }
    out.truncate(o - out.constData());
    return true;
}

} // namespace

QByteArray StompFrame::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

bool StompFrame::hasHeader(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key == name)
            return true;
    }
    return false;
}

StompFrame &StompFrame::addHeader(const QByteArray &name, const QByteArray &value) {
    headers.append({name, value});
    return *this;
}

QByteArray StompFrame::serialize() const {
    const bool escaped = escapes(command);
    QByteArray out;
    out.reserve(command.size() + body.size() + 64);
    out += command;
    out += '\n';
    for (const auto &[name, value] : headers) {
        out += escaped ? escape(name) : name;
        out += ':';
        out += escaped ? escape(value) : value;
        out += '\n';
    }
    out += '\n';
    out += body;
    out += '\0';
    return out;
}

StompParser::StompParser()
    : StompParser(Limits{}) {}

StompParser::StompParser(Limits limits)
    : m_limits(limits) {}

bool StompParser::fail(const QString &why) {
    m_error = why;
    m_buffer.clear();
    m_pos = m_frameStart = m_nulScan = 0;
    return false;
}

bool StompParser::feed(QByteArrayView bytes) {
    if (hasError())
        return false;
    // The bytes of a dropped frame are skipped straight from the input, never copied.
    while (!bytes.isEmpty() && (m_state == State::SkipCounted || m_state == State::SkipToNul)) {
        bytes = bytes.sliced(skip(bytes));
        if (hasError())
            return false;
    }
    m_buffer.append(bytes.data(), bytes.size());
    const bool ok = parse();
    if (ok)
        compact();
    return ok;
}

QList<StompFrame> StompParser::takeFrames() {
    return std::exchange(m_frames, {});
}

QList<StompParser::Dropped> StompParser::takeDropped() {
    return std::exchange(m_dropped, {});
}

void StompParser::startSkipping(State state, qsizetype knownBytes) {
    m_dropped.append({m_frame.command, m_frame.header("destination"), knownBytes});
    m_frame = {};
    m_state = state;
}

qsizetype StompParser::skip(QByteArrayView bytes) {
    if (m_state == State::SkipCounted) {
        const qsizetype n = std::min(bytes.size(), m_skipRemaining);
        m_skipRemaining -= n;
        if (m_skipRemaining == 0) {
            if (n == 0 || bytes[n - 1] != '\0') {
                fail(QStringLiteral("no NUL after the counted body"));
                return bytes.size();
            }
            m_state = State::Command;
        }
        return n;
    }
    const auto *nul = static_cast<const char *>(std::memchr(bytes.data(), '\0', size_t(bytes.size())));
    if (!nul) {
        m_dropped.last().bytes += bytes.size();
        return bytes.size();
    }
    const qsizetype n = nul - bytes.data() + 1;
    m_dropped.last().bytes += n - 1;
    m_state = State::Command;
    return n;
}

void StompParser::compact() {
    // Drop what is parsed once it is at least half the buffer: every byte moves O(1) times.
    const qsizetype drop =
        m_state == State::Command || m_state == State::SkipCounted || m_state == State::SkipToNul
            ? m_pos
            : m_frameStart;
    if (drop > 0 && (drop == m_buffer.size() || drop * 2 >= m_buffer.size())) {
        m_buffer.remove(0, drop);
        m_pos -= drop;
        m_frameStart -= drop;
        if (m_nulScan)
            m_nulScan -= drop;
    }
}

bool StompParser::takeLine(QByteArrayView &line) {
    const char *start = m_buffer.constData() + m_pos;
    const auto *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(m_buffer.size() - m_pos)));
    if (!lf)
        return false;
    qsizetype length = lf - start;
    const qsizetype consumed = length + 1;
    if (length > 0 && start[length - 1] == '\r')
        --length;
    line = QByteArrayView(start, length); // valid until the buffer changes: copy what is kept
    m_pos += consumed;
    return true;
}

bool StompParser::addHeaderLine(QByteArrayView line) {
    if (m_frame.headers.size() >= m_limits.maxHeaders)
        return fail(QStringLiteral("more than %1 headers in a %2 frame")
                        .arg(m_limits.maxHeaders)
                        .arg(QString::fromLatin1(m_frame.command)));
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return fail(QStringLiteral("a header line without ':'"));
    QByteArrayView name = line.first(colon);
    QByteArrayView value = line.sliced(colon + 1);
    if (!escapes(m_frame.command)) {
        m_frame.headers.append({name.toByteArray(), value.toByteArray()});
        return true;
    }
    QByteArray decodedName, decodedValue;
    if (!unescape(name, decodedName) || !unescape(value, decodedValue))
        return fail(QStringLiteral("an undefined escape in a header"));
    m_frame.headers.append({decodedName, decodedValue});
    return true;
}

bool StompParser::startBody() {
    m_contentLength = -1;
    if (!m_frame.hasHeader("content-length"))
        return true;
    const QByteArray text = m_frame.header("content-length");
    if (text.isEmpty() || text.size() > 18)
        return fail(QStringLiteral("content-length is not a length"));
    qsizetype length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return fail(QStringLiteral("content-length is not a length"));
        length = length * 10 + (c - '0');
    }
    const qsizetype headerBytes = m_pos - m_frameStart;
    if (length > m_limits.maxFrameBytes - headerBytes) {
        // Too large to keep: its body is skipped as it arrives.
        startSkipping(State::SkipCounted, headerBytes + length);
        m_skipRemaining = length + 1;
        return true;
    }
    m_contentLength = length;
    return true;
}

bool StompParser::parse() {
    while (true) {
        switch (m_state) {
        case State::Command: {
            // End-of-line heart-beats (and the EOLs some peers send after a frame's NUL).
            while (m_pos < m_buffer.size()) {
                const char c = m_buffer.at(m_pos);
                if (c == '\n') {
                    ++m_pos;
                    ++m_heartBeats;
                } else if (c == '\r' && m_pos + 1 < m_buffer.size() && m_buffer.at(m_pos + 1) == '\n') {
                    m_pos += 2;
                    ++m_heartBeats;
                } else {
                    break;
                }
            }
            if (m_pos >= m_buffer.size() || (m_buffer.at(m_pos) == '\r' && m_pos + 1 == m_buffer.size()))
                return true;
            m_frameStart = m_pos;
            QByteArrayView command;
            if (!takeLine(command)) {
                if (m_buffer.size() - m_frameStart > 64)
                    return fail(QStringLiteral("a command line longer than any command"));
                return true;
            }
            if (!isKnownCommand(command))
                return fail(
                    QStringLiteral("unknown command \"%1\"")
                        .arg(QString::fromUtf8(command.first(std::min<qsizetype>(command.size(), 32)))));
            m_frame = StompFrame{command.toByteArray(), {}, {}};
            m_state = State::Headers;
            break;
        }
        case State::Headers: {
            QByteArrayView line;
            if (!takeLine(line)) {
                if (m_buffer.size() - m_frameStart > m_limits.maxFrameBytes)
                    return fail(QStringLiteral("a frame over the size limit"));
                return true;
            }
            if (m_pos - m_frameStart > m_limits.maxFrameBytes)
                return fail(QStringLiteral("a frame over the size limit"));
            if (!line.isEmpty()) {
                if (!addHeaderLine(line))
                    return false;
                break;
            }
            if (!startBody())
                return false;
            if (m_state == State::Headers) {
                m_nulScan = m_pos;
                m_state = State::Body;
            }
            break;
        }
        case State::Body: {
            qsizetype bodyEnd = -1;
            if (m_contentLength >= 0) {
                if (m_buffer.size() - m_pos < m_contentLength + 1)
                    return true;
                bodyEnd = m_pos + m_contentLength;
                if (m_buffer.at(bodyEnd) != '\0')
                    return fail(QStringLiteral("no NUL after the counted body"));
            } else {
                const char *from = m_buffer.constData() + m_nulScan;
                const auto *nul =
                    static_cast<const char *>(std::memchr(from, '\0', size_t(m_buffer.size() - m_nulScan)));
                if (!nul) {
                    m_nulScan = m_buffer.size();
                    if (m_buffer.size() - m_frameStart > m_limits.maxFrameBytes) {
                        // Too large to keep: the rest of it is skipped up to its NUL.
                        startSkipping(State::SkipToNul, m_buffer.size() - m_frameStart);
                        m_pos = m_buffer.size();
                        m_frameStart = m_pos;
                    }
                    return true;
                }
                bodyEnd = nul - m_buffer.constData();
            }
            if (bodyEnd - m_frameStart > m_limits.maxFrameBytes)
                return fail(QStringLiteral("a frame over the size limit"));
            m_frame.body = m_buffer.mid(m_pos, bodyEnd - m_pos);
            m_frames.append(std::move(m_frame));
            m_frame = {};
            m_pos = bodyEnd + 1;
            m_frameStart = m_pos;
            m_state = State::Command;
            compact();
            break;
        }
        case State::SkipCounted:
        case State::SkipToNul: {
            m_pos += skip(QByteArrayView(m_buffer).sliced(m_pos));
            if (hasError())
                return false;
            m_frameStart = m_pos;
            if (m_state != State::Command)
                return true; // the whole buffer belonged to the dropped frame
            break;
        }
        }
    }
}
