/*
 * Writes STOMP frames as bytes and reads them back from a stream cut at arbitrary points. Both
 * feed() overloads pass over what is left of a dropped frame, put new bytes behind any kept in
 * m_buffer, and let parseSource() run the state machine in parse(). That machine goes from command
 * to headers to body, or into a Skip state when a frame exceeds the limits, and collects finished
 * frames in m_frames. Its positions count from the start of m_data, so keepRest() shifts them when
 * it drops bytes in front. An error is final: once fail() has set m_error, later feeds return
 * false.
 */
#include "stomp_frame.h"

#include <cstring>

namespace {

/// The command as a shared constant (copies of it allocate nothing); null when STOMP has no such
/// command.
QByteArray knownCommand(QByteArrayView command) {
    static const QByteArray commands[] = {
        QByteArrayLiteral("MESSAGE"), QByteArrayLiteral("CONNECTED"), QByteArrayLiteral("RECEIPT"),
        QByteArrayLiteral("ERROR"),   QByteArrayLiteral("CONNECT"),   QByteArrayLiteral("STOMP"),
        QByteArrayLiteral("SEND"),    QByteArrayLiteral("SUBSCRIBE"), QByteArrayLiteral("UNSUBSCRIBE"),
        QByteArrayLiteral("ACK"),     QByteArrayLiteral("NACK"),      QByteArrayLiteral("BEGIN"),
        QByteArrayLiteral("COMMIT"),  QByteArrayLiteral("ABORT"),     QByteArrayLiteral("DISCONNECT")};
    for (const QByteArray &known : commands) {
        // The comparison is exact and case-sensitive, so "send" is not a command.
        if (command == known)
            return known;
    }
    return {};
}

// CONNECT and CONNECTED keep their header bytes as they are, for 1.0 peers.
bool escapes(QByteArrayView command) {
    return command != "CONNECT" && command != "CONNECTED";
}

// Counterpart of unescapeInPlace(). The backslash is escaped too, which keeps decoding
// unambiguous: a backslash followed by the letter n goes out as two backslashes and an n, and
// comes back as the same two characters, not as a line feed.
void appendEscaped(QByteArray &out, QByteArrayView in) {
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
}

/// Undoes the header escapes of the @p size bytes at @p text in place; answers the decoded size,
/// or -1 on an escape STOMP 1.2 does not define.
qsizetype unescapeInPlace(char *text, qsizetype size) {
    if (!std::memchr(text, '\\', size_t(size)))
        return size; // the usual case
    // The write position never overtakes the read position, since two bytes of escape yield one.
    // The four bytes a\cb become a:b and the answer is 3; the byte left over behind them is not
    // cleared.
    char *out = text;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\\') {
            *out++ = c;
            continue;
        }
        if (++i == size)
            return -1; // a trailing backslash
        switch (text[i]) {
        case '\\':
            *out++ = '\\';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 'c':
            *out++ = ':';
            break;
        // Anything else, such as \t, is refused and not passed through.
        default:
            return -1;
        }
    }
    return out - text;
}

} // namespace

StompHeaders::StompHeaders(std::initializer_list<std::pair<QByteArrayView, QByteArrayView>> headers) {
    for (const auto &[name, value] : headers)
        append(name, value);
}

// The index must lie between 0 and size() - 1. The view is built from an offset, so entries stay
// right when m_bytes moves to other memory, while views handed out earlier do not.
QByteArrayView StompHeaders::name(qsizetype i) const {
    const Entry &e = entry(i);
    return QByteArrayView(m_bytes.constData() + e.name, e.nameSize);
}

QByteArrayView StompHeaders::value(qsizetype i) const {
    const Entry &e = entry(i);
    return QByteArrayView(m_bytes.constData() + e.value, e.valueSize);
}

// Linear search over raw bytes; case matters.
qsizetype StompHeaders::indexOf(QByteArrayView name) const {
    for (qsizetype i = 0; i < m_count; ++i) {
        if (this->name(i) == name)
            return i;
    }
    return -1;
}

// Name and value are stored back to back without a colon: the first append("a", "bc") notes name
// 0, size 1 and value 1, size 2. If m_bytes still shares the parser's input, appending gives it
// memory of its own first, and the older offsets hold there too.
void StompHeaders::append(QByteArrayView name, QByteArrayView value) {
    const qsizetype at = m_bytes.size();
    m_bytes.append(name).append(value);
    addEntry({quint32(at), quint32(name.size()), quint32(at + name.size()), quint32(value.size())});
}

// An absent header and one with an empty value both give an empty array; hasHeader() tells them
// apart.
QByteArray StompFrame::header(QByteArrayView name) const {
    const qsizetype i = headers.indexOf(name);
    return i < 0 ? QByteArray() : headers.value(i).toByteArray();
}

bool StompFrame::hasHeader(QByteArrayView name) const {
    return headers.indexOf(name) >= 0;
}

StompFrame &StompFrame::addHeader(QByteArrayView name, QByteArrayView value) {
    headers.append(name, value);
    return *this;
}

QByteArray StompFrame::serialize() const {
    const bool escaped = escapes(command);
    QByteArray out;
    out.reserve(command.size() + body.size() + 64);
    out += command;
    out += '\n';
    for (const auto &[name, value] : headers) {
        if (escaped) {
            appendEscaped(out, name);
            out += ':';
            appendEscaped(out, value);
        } else {
            out.append(name).append(':').append(value);
        }
        out += '\n';
    }
    out += '\n';
    // No content-length is added here. A body that contains a NUL needs that header from the
    // caller, because a reader without it, StompParser included, ends the body at the first NUL.
    out += body;
    out += '\0';
    return out;
}

StompParser::StompParser()
    : StompParser(Limits{}) {}

StompParser::StompParser(Limits limits)
    : m_limits(limits) {}

// The text must not be empty, since hasError() tests just that. Frames completed before the error
// stay in m_frames and can still be taken. Always answers false, so callers can return its result
// directly.
bool StompParser::fail(const QString &why) {
    m_error = why;
    m_buffer.clear();
    m_source = QByteArray();
    m_data = {};
    m_pos = m_frameStart = m_headersStart = m_nulScan = 0;
    return false;
}

bool StompParser::feed(QByteArrayView bytes) {
    if (hasError())
        return false;
    // The bytes of a dropped frame are skipped straight from the input, never copied.
    while (!bytes.isEmpty() && skipping()) {
        bytes = bytes.sliced(skip(bytes));
        if (hasError())
            return false;
    }
    if (bytes.isEmpty())
        return true;
    // Kept bytes mean that the last feed ended inside a frame or on a lone CR. m_pos and the other
    // positions still refer to m_buffer, so parse() goes on where it stopped.
    if (!m_buffer.isEmpty()) {
        m_buffer.append(bytes);
        m_source = m_buffer;
        return parseSource(0, m_source.size());
    }
    // One copy of the chunk, which its frames then share.
    m_source = bytes.toByteArray();
    return parseSource(0, m_source.size());
}

bool StompParser::feed(const QByteArray &bytes, qsizetype size) {
    if (hasError())
        return false;
    // A size beyond the end is cut to what the array holds.
    size = size < 0 ? bytes.size() : std::min(size, bytes.size());
    qsizetype from = 0;
    while (from < size && skipping()) {
        from += skip(QByteArrayView(bytes).sliced(from, size - from));
        if (hasError())
            return false;
    }
    if (from == size)
        return true;
    if (!m_buffer.isEmpty()) {
        m_buffer.append(QByteArrayView(bytes).sliced(from, size - from));
        m_source = m_buffer;
        return parseSource(0, m_source.size());
    }
    // Whole frames are read straight from the input and share its memory.
    m_source = bytes;
    // With nothing buffered, keepRest() has left m_pos at 0, which matches the start of this new
    // stretch.
    return parseSource(from, size - from);
}

bool StompParser::parseSource(qsizetype from, qsizetype size) {
    m_data = QByteArrayView(m_source.constData() + from, size);
    const bool ok = parse();
    // Must run before m_data is cleared, as it copies the unfinished bytes from there. After an
    // error fail() has already emptied everything.
    if (ok)
        keepRest();
    m_data = {};
    // Giving up this handle lets the next append to m_buffer work on its memory without a copy,
    // unless a finished frame shares it.
    m_source = QByteArray();
    return ok;
}

// The start counts from m_data, not from m_source. A shared piece has no terminator of its own:
// behind header bytes comes the line end of the last header, so the result must be used with its
// size.
QByteArray StompParser::part(qsizetype from, qsizetype size) const {
    // Read only: the block's header, without a handle of its own.
    auto &whole = const_cast<QByteArray::DataPointer &>(const_cast<QByteArray &>(m_source).data_ptr());
    if (!whole.d_ptr()) // bytes the input does not own: copied
        return QByteArray(m_data.data() + from, size);
    // A second handle on the same block, pointing into it: the block lives while either does.
    QByteArray::DataPointer piece(whole.d_ptr(), const_cast<char *>(m_data.data()) + from, size);
    // Building the pointer from a raw block does not count the new handle, yet its destructor
    // releases one. Without this the block would be freed while still in use.
    piece.ref();
    return QByteArray(std::move(piece));
}

QList<StompFrame> StompParser::takeFrames() {
    return std::exchange(m_frames, {});
}

QList<StompParser::Dropped> StompParser::takeDropped() {
    return std::exchange(m_dropped, {});
}

// Inside a frame everything from its first byte is kept, because header places count from
// m_headersStart and the finished frame needs its bytes in one piece. In the other states only
// what lies behind m_pos is kept.
void StompParser::keepRest() {
    const qsizetype keepFrom =
        m_state == State::Headers || m_state == State::Body ? m_frameStart : std::min(m_pos, m_data.size());
    if (keepFrom == m_data.size())
        m_buffer.clear();
    else if (keepFrom > 0 || m_data.data() != m_buffer.constData())
        m_buffer = m_data.sliced(keepFrom).toByteArray(); // the rest only: the input may be large
    // else: nothing was read of the kept buffer, which stays as it is
    m_pos -= keepFrom;
    // After a finished or skipped frame m_headersStart may become negative here; it is set again
    // before the next header line is read.
    m_frameStart -= keepFrom;
    m_headersStart -= keepFrom;
    m_nulScan = std::max<qsizetype>(0, m_nulScan - keepFrom);
}

void StompParser::startSkipping(State state, qsizetype knownBytes) {
    // Command and destination are read before the frame is cleared. The destination is found only
    // if takeHeaders() has already filled in the header bytes.
    m_dropped.append({m_frame.command, m_frame.header("destination"), knownBytes});
    m_frame = {};
    m_state = state;
}

namespace {
// The name with its colon takes 15 bytes and lengthOf() accepts at most 18 digits, so 33 bytes are
// enough to decide and 40 leave space for a CR.
constexpr qsizetype kSkippedLinePrefix = 40; // "content-length:" and the longest length with room

/// The value of a content-length header; -1 when it is not a length.
qsizetype lengthOf(QByteArrayView text) {
    // Eighteen digits stay below 2^63, so the sum cannot overflow a 64-bit qsizetype, and adding
    // the NUL or the header bytes later still fits.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qsizetype length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}
} // namespace

bool StompParser::noteSkippedHeader(QByteArrayView line, qsizetype size) {
    static constexpr QByteArrayView kName("content-length:");
    // Only the first content-length counts, the same rule as in indexOf() for frames that are
    // kept.
    if (m_skipLengthSeen || !line.startsWith(kName))
        return true;
    m_skipLengthSeen = true;
    // A line longer than the bytes kept of it was cut at the prefix, so its value cannot be judged
    // and counts as no length.
    const qsizetype length = size > line.size() ? -1 : lengthOf(line.sliced(kName.size()));
    if (length < 0)
        return fail(QStringLiteral("content-length is not a length"));
    m_skipLength = length;
    return true;
}

bool StompParser::skipHeaders() {
    m_skipLength = -1;
    m_skipLengthSeen = false;
    m_skipLine.clear();
    // Lines before m_pos are complete. A line still arriving starts at m_pos and is left to
    // skip().
    m_skipLineBytes = 0;
    // The header lines read so far, for the content-length.
    for (qsizetype at = m_headersStart; at < m_pos;) {
        const char *start = m_data.data() + at;
        const auto *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(m_pos - at)));
        qsizetype length = lf ? lf - start : m_pos - at;
        at += length + 1;
        if (length > 0 && start[length - 1] == '\r')
            --length;
        if (!noteSkippedHeader(QByteArrayView(start, length), length))
            return false;
    }
    // While header lines are read, the entries hold places but m_bytes is still empty, so nothing
    // may be looked up through them. With the entries cleared, startSkipping() can ask for the
    // destination and simply finds none.
    m_frame.headers.m_bytes = QByteArray();
    m_frame.headers.clearEntries(); // the places noted are of bytes that are not kept
    startSkipping(State::SkipHeaders, m_pos - m_frameStart);
    return true;
}

// Works through one phase and returns at its end, so callers repeat it while skipping() holds and
// input is left. The state lives in members, which lets a line or body be split over several
// calls.
qsizetype StompParser::skip(QByteArrayView bytes) {
    if (m_state == State::SkipHeaders) {
        qsizetype used = 0;
        while (used < bytes.size()) {
            const char *from = bytes.data() + used;
            const auto *lf = static_cast<const char *>(std::memchr(from, '\n', size_t(bytes.size() - used)));
            const qsizetype take = lf ? lf - from : bytes.size() - used;
            // Only the prefix is stored, while m_skipLineBytes counts the full length.
            if (m_skipLine.size() < kSkippedLinePrefix)
                m_skipLine.append(from, std::min(take, kSkippedLinePrefix - m_skipLine.size()));
            m_skipLineBytes += take;
            used += take;
            m_dropped.last().bytes += take;
            if (!lf)
                break;
            ++used; // the LF
            m_dropped.last().bytes += 1;
            QByteArrayView line(m_skipLine);
            qsizetype size = m_skipLineBytes;
            // The CR may have come with an earlier chunk: "\r" and then "\n" leaves one stored
            // byte, the chop makes the size 0, and the blank line is recognised. A line longer
            // than its stored prefix is not chopped, as its last byte is not there to look at.
            if (size > 0 && size == line.size() && line.endsWith('\r')) {
                line.chop(1);
                --size;
            }
            m_skipLine.clear();
            m_skipLineBytes = 0;
            if (size == 0) { // the blank line: the body follows
                if (m_skipLength >= 0) {
                    m_dropped.last().bytes += m_skipLength;
                    // One more than the body, for the closing NUL.
                    m_skipRemaining = m_skipLength + 1;
                    m_state = State::SkipCounted;
                } else {
                    m_state = State::SkipToNul;
                }
                return used;
            }
            // After an error the whole input counts as used, which keeps the answer within range;
            // callers check hasError() before going on.
            if (!noteSkippedHeader(line, size))
                return bytes.size();
        }
        return used;
    }
    if (m_state == State::SkipCounted) {
        const qsizetype n = std::min(bytes.size(), m_skipRemaining);
        m_skipRemaining -= n;
        // The count reaches 0 on the byte after the body. For a length of 5, six bytes are passed
        // over and the sixth must be the NUL; NULs among the first five are ordinary content.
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
    // The NUL belongs to the skipped frame, so the next one starts right behind it.
    const qsizetype n = nul - bytes.data() + 1;
    m_dropped.last().bytes += n - 1;
    m_state = State::Command;
    return n;
}

// Without a full line m_pos stays put, so the same line is tried again once more bytes have come.
// One CR before the LF is removed, any other CR stays in the line.
bool StompParser::takeLine(QByteArrayView &line) {
    const char *start = m_data.data() + m_pos;
    const auto *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(m_data.size() - m_pos)));
    if (!lf)
        return false;
    qsizetype length = lf - start;
    const qsizetype consumed = length + 1;
    if (length > 0 && start[length - 1] == '\r')
        --length;
    line = QByteArrayView(start, length); // valid while m_data is: copy what is kept
    m_pos += consumed;
    return true;
}

bool StompParser::takeHeaders(qsizetype blankLineStart) {
    // The header lines as one handle on the input; the places of names and values were noted as the
    // lines were read. Escapes are decoded in place (a decoded escape is shorter than its text), in
    // a copy of their own.
    StompHeaders &headers = m_frame.headers;
    const qsizetype size = blankLineStart - m_headersStart;
    headers.m_bytes = part(m_headersStart, size);
    if (!escapes(m_frame.command) || !std::memchr(headers.m_bytes.constData(), '\\', size_t(size)))
        return true;
    // m_source holds the same block, so data() makes a private copy here and decoding leaves the
    // input untouched. The pointer has to be fetched after that copy, not before.
    char *base = headers.m_bytes.data();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        StompHeaders::Entry &e =
            i < StompHeaders::kInline ? headers.m_inline[i] : headers.m_more[i - StompHeaders::kInline];
        const qsizetype name = unescapeInPlace(base + e.name, e.nameSize);
        const qsizetype value = unescapeInPlace(base + e.value, e.valueSize);
        if (name < 0 || value < 0)
            return fail(QStringLiteral("an undefined escape in a header"));
        // Only sizes change: the name a\cb shrinks from 4 to 3, and its value keeps its place at
        // offset 5.
        e.nameSize = quint32(name);
        e.valueSize = quint32(value);
    }
    return true;
}

bool StompParser::startBody() {
    m_contentLength = -1;
    const qsizetype at = m_frame.headers.indexOf("content-length");
    if (at < 0)
        return true;
    const qsizetype length = lengthOf(m_frame.headers.value(at));
    if (length < 0)
        return fail(QStringLiteral("content-length is not a length"));
    const qsizetype headerBytes = m_pos - m_frameStart;
    // Comparing with what is left avoids a sum that could overflow. With a limit of 262144 and 144
    // bytes up to the blank line, a length of 262000 is kept and 262001 is skipped.
    if (length > m_limits.maxFrameBytes - headerBytes) {
        // Too large to keep: its body is skipped as it arrives.
        startSkipping(State::SkipCounted, headerBytes + length);
        m_skipRemaining = length + 1;
        return true;
    }
    m_contentLength = length;
    return true;
}

// Each turn handles one step of the current state. True means that more input is needed, false
// that fail() was called.
bool StompParser::parse() {
    while (true) {
        switch (m_state) {
        case State::Command: {
            // End-of-line heart-beats (and the EOLs some peers send after a frame's NUL).
            while (m_pos < m_data.size()) {
                const char c = m_data[m_pos];
                if (c == '\n') {
                    ++m_pos;
                    ++m_heartBeats;
                } else if (c == '\r' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '\n') {
                    m_pos += 2;
                    ++m_heartBeats;
                } else {
                    break;
                }
            }
            // A CR at the very end may be the first half of a CRLF, so it is kept and judged with
            // the next feed: "\n\r\n\r" counts two heart-beats and leaves one byte.
            if (m_pos >= m_data.size() || (m_data[m_pos] == '\r' && m_pos + 1 == m_data.size()))
                return true;
            m_frameStart = m_pos;
            QByteArrayView command;
            if (!takeLine(command)) {
                // Bounds what a peer that never sends a line end can make the parser keep.
                if (m_data.size() - m_frameStart > 64)
                    return fail(QStringLiteral("a command line longer than any command"));
                m_pos = m_frameStart;
                return true;
            }
            QByteArray known = knownCommand(command);
            if (known.isNull())
                return fail(
                    QStringLiteral("unknown command \"%1\"")
                        .arg(QString::fromUtf8(command.first(std::min<qsizetype>(command.size(), 32)))));
            // The last frame was moved out: what is left of it is cleared, not built anew.
            m_frame.command = std::move(known);
            m_frame.headers.m_bytes = QByteArray();
            m_frame.headers.clearEntries();
            m_frame.body = QByteArray();
            m_headersStart = m_pos;
            m_state = State::Headers;
            break;
        }
        case State::Headers: {
            const qsizetype lineStart = m_pos;
            QByteArrayView line;
            if (!takeLine(line)) {
                // Headers too large to keep: the frame is dropped as one with a large body is.
                if (m_data.size() - m_frameStart > m_limits.maxFrameBytes) {
                    if (!skipHeaders())
                        return false;
                    break;
                }
                return true;
            }
            if (m_pos - m_frameStart > m_limits.maxFrameBytes ||
                (!line.isEmpty() && m_frame.headers.size() >= m_limits.maxHeaders)) {
                if (!skipHeaders())
                    return false;
                break;
            }
            if (!line.isEmpty()) {
                // Splitting at the first colon, before decoding, is right because a colon inside
                // an escaped name is written \c. Later colons belong to the value.
                const auto *colon =
                    static_cast<const char *>(std::memchr(line.data(), ':', size_t(line.size())));
                if (!colon)
                    return fail(QStringLiteral("a header line without ':'"));
                // Places from the first header line: they hold when the bytes move to the buffer.
                const qsizetype at = lineStart - m_headersStart;
                const qsizetype nameSize = colon - line.data();
                // "destination:/queue/a:b" as the first line gives name 0, size 11 and value 12,
                // size 10.
                m_frame.headers.addEntry({quint32(at), quint32(nameSize), quint32(at + nameSize + 1),
                                          quint32(line.size() - nameSize - 1)});
                break;
            }
            // The order matters: startBody() looks up content-length, which works only after
            // takeHeaders() has supplied the bytes behind the entries.
            if (!takeHeaders(lineStart) || !startBody())
                return false;
            // startBody() may have switched to skipping an oversized body; that state must not be
            // overwritten.
            if (m_state == State::Headers) {
                m_nulScan = m_pos;
                m_state = State::Body;
            }
            break;
        }
        case State::Body: {
            qsizetype bodyEnd = -1;
            if (m_contentLength >= 0) {
                // Waits for the body and its NUL together.
                if (m_data.size() - m_pos < m_contentLength + 1)
                    return true;
                bodyEnd = m_pos + m_contentLength;
                if (m_data[bodyEnd] != '\0')
                    return fail(QStringLiteral("no NUL after the counted body"));
            } else {
                const char *from = m_data.data() + m_nulScan;
                const auto *nul =
                    static_cast<const char *>(std::memchr(from, '\0', size_t(m_data.size() - m_nulScan)));
                if (!nul) {
                    // The next feed searches only new bytes: after 1000 without a NUL, the search
                    // goes on at 1000, less whatever keepRest() cut off in front.
                    m_nulScan = m_data.size();
                    if (m_data.size() - m_frameStart > m_limits.maxFrameBytes) {
                        // Too large to keep: the rest of it is skipped up to its NUL.
                        startSkipping(State::SkipToNul, m_data.size() - m_frameStart);
                        m_pos = m_data.size();
                        m_frameStart = m_pos;
                    }
                    return true;
                }
                bodyEnd = nul - m_data.data();
            }
            if (bodyEnd - m_frameStart > m_limits.maxFrameBytes)
                return fail(QStringLiteral("a frame over the size limit"));
            m_frame.body = part(m_pos, bodyEnd - m_pos);
            m_frames.append(std::move(m_frame));
            m_pos = bodyEnd + 1;
            m_frameStart = m_pos;
            m_state = State::Command;
            break;
        }
        case State::SkipHeaders:
        case State::SkipCounted:
        case State::SkipToNul: {
            while (skipping() && m_pos < m_data.size()) {
                m_pos += skip(m_data.sliced(m_pos));
                if (hasError())
                    return false;
            }
            m_frameStart = m_pos;
            if (skipping())
                return true; // the rest of the input belonged to the dropped frame
            break;
        }
        }
    }
}
