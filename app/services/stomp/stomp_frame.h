#pragma once

#include "core/export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <initializer_list>
#include <utility>

/// @brief The headers of one frame, in their order (repeats kept). Names and values live in one
/// block of bytes (for a frame read by the parser, a handle on the bytes it was read from) and their
/// places in a small array kept inline: reading a frame's headers allocates nothing per header. The
/// views handed out stay valid while the headers live and are not changed.
class APP_EXPORT StompHeaders {
public:
    StompHeaders() = default;
    StompHeaders(std::initializer_list<std::pair<QByteArrayView, QByteArrayView>> headers);

    [[nodiscard]] qsizetype size() const { return m_count; }
    [[nodiscard]] bool isEmpty() const { return m_count == 0; }
    [[nodiscard]] QByteArrayView name(qsizetype i) const;
    [[nodiscard]] QByteArrayView value(qsizetype i) const;
    /// The first header named @p name: a repeated header's first value wins; -1 when none.
    [[nodiscard]] qsizetype indexOf(QByteArrayView name) const;
    void append(QByteArrayView name, QByteArrayView value);

    class const_iterator {
    public:
        const_iterator(const StompHeaders *headers, qsizetype i)
            : m_headers(headers)
            , m_i(i) {}
        std::pair<QByteArrayView, QByteArrayView> operator*() const {
            return {m_headers->name(m_i), m_headers->value(m_i)};
        }
        const_iterator &operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const StompHeaders *m_headers;
        qsizetype m_i;
    };
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

private:
    friend class StompParser;
    struct Entry { // places in m_bytes: a frame is far smaller than 4 GiB
        quint32 name;
        quint32 nameSize;
        quint32 value;
        quint32 valueSize;
    };
    static constexpr qsizetype kInline = 8;
    [[nodiscard]] const Entry &entry(qsizetype i) const {
        return i < kInline ? m_inline[i] : m_more[i - kInline];
    }
    void addEntry(const Entry &e) {
        if (m_count < kInline)
            m_inline[m_count] = e;
        else
            m_more.append(e);
        ++m_count;
    }
    void clearEntries() {
        m_count = 0;
        m_more.clear();
    }

    QByteArray m_bytes;
    // The first places kept inline, the rest in a list: a frame moves as plain bytes.
    std::array<Entry, kInline> m_inline{};
    qsizetype m_count = 0;
    QList<Entry> m_more;
};

/// @brief One STOMP 1.2 frame: command, headers in their order (repeats kept) and body bytes.
struct APP_EXPORT StompFrame {
    QByteArray command;
    StompHeaders headers;
    QByteArray body;

    /// The first header of that name (a copy): a repeated header's first value wins.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] bool hasHeader(QByteArrayView name) const;
    StompFrame &addHeader(QByteArrayView name, QByteArrayView value);

    /// The frame on the wire: header names and values escaped (except in CONNECT and CONNECTED
    /// frames), a blank line, the body and the closing NUL.
    [[nodiscard]] QByteArray serialize() const;
};

Q_DECLARE_TYPEINFO(StompHeaders, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(StompFrame, Q_RELOCATABLE_TYPE);

/// @brief Turns the bytes of a STOMP connection into frames, whatever their chunking: a frame may
/// arrive in pieces and one chunk may carry several frames and end-of-line heart-beats.
///
/// A frame whose headers or body take it over the size limit, or that has too many headers, is
/// dropped: its bytes are skipped as they arrive, never kept (of a header line only its first bytes,
/// to find the content-length), and takeDropped() names it, so one oversized message costs neither
/// memory nor the connection, and the frames behind it arrive. Bad input (an unknown command, a
/// malformed header or escape, a content-length that is not a number, a body not closed by NUL) is
/// a protocol error: the parser stops and the connection must be closed. Its memory stays bounded
/// by the limits.
class APP_EXPORT StompParser {
public:
    struct Limits {
        /// Headers and body of one frame. Real notices are a few kilobytes, and the backend takes no
        /// more than 64 KiB of notice: a quarter of a megabyte leaves room and bounds what one costs.
        qsizetype maxFrameBytes = 256 * 1024;
        int maxHeaders = 64;
    };
    /// A frame skipped for its size.
    struct Dropped {
        QByteArray command;
        QByteArray destination; ///< its destination header, when it had one
        qsizetype bytes = 0;    ///< its size, as far as it was known when it was dropped
    };

    StompParser();
    explicit StompParser(Limits limits);

    /// Consumes @p bytes; false once a protocol error occurred (see error()).
    bool feed(QByteArrayView bytes);
    /// Consumes the first @p size bytes of @p bytes (all when -1). The frames read whole from them
    /// share their memory instead of copying it: @p bytes stays allocated while such a frame lives.
    bool feed(const QByteArray &bytes, qsizetype size = -1);
    /// The frames completed so far, oldest first; the parser forgets them.
    [[nodiscard]] QList<StompFrame> takeFrames();
    /// The frames dropped for their size so far, oldest first; the parser forgets them.
    [[nodiscard]] QList<Dropped> takeDropped();
    /// End-of-line heart-beats seen so far.
    [[nodiscard]] qint64 heartBeats() const { return m_heartBeats; }
    [[nodiscard]] bool hasError() const { return !m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    /// Bytes kept for a frame that is not complete yet.
    [[nodiscard]] qsizetype pendingBytes() const { return m_buffer.size(); }

private:
    enum class State { Command, Headers, Body, SkipHeaders, SkipCounted, SkipToNul };

    [[nodiscard]] bool skipping() const {
        return m_state == State::SkipHeaders || m_state == State::SkipCounted || m_state == State::SkipToNul;
    }
    /// Drops the frame whose header lines are being read: the lines read so far are looked through
    /// for its content-length, the rest are skipped as they come.
    bool skipHeaders();
    /// Notes the content-length of a skipped frame's header line @p line (its first bytes; the line
    /// has @p size bytes in all). False for a content-length that is not a length.
    bool noteSkippedHeader(QByteArrayView line, qsizetype size);
    bool fail(const QString &why);
    /// Parses m_data from m_pos on; frames are taken whole from it.
    bool parse();
    /// The next line from m_pos (without its LF or CRLF); false when no full line is there.
    bool takeLine(QByteArrayView &line);
    /// The bytes of the header lines noted so far, up to the blank line at @p blankLineStart.
    bool takeHeaders(qsizetype blankLineStart);
    bool startBody();
    void startSkipping(State state, qsizetype knownBytes);
    /// Skips bytes of a dropped frame from @p bytes; answers how many it consumed.
    qsizetype skip(QByteArrayView bytes);
    /// Reads what is not skipped of m_source from @p from on, @p size bytes.
    bool parseSource(qsizetype from, qsizetype size);
    /// Keeps the bytes of a frame that is not complete yet for the next feed.
    void keepRest();
    /// @p size bytes of m_data at @p from, sharing m_source's memory.
    [[nodiscard]] QByteArray part(qsizetype from, qsizetype size) const;

    Limits m_limits;
    QByteArray m_buffer;          // the start of a frame that was not complete at the end of a feed
    QByteArray m_source;          // during a feed: the input, or m_buffer with the input added
    QByteArrayView m_data;        // what parse() reads of m_source
    qsizetype m_pos = 0;          // where unparsed bytes of m_data start
    qsizetype m_frameStart = 0;   // where the current frame started
    qsizetype m_headersStart = 0; // where its header lines start
    qsizetype m_nulScan = 0;      // body bytes already searched for NUL
    State m_state = State::Command;
    StompFrame m_frame;
    qsizetype m_contentLength = -1;
    QList<StompFrame> m_frames;
    QList<Dropped> m_dropped;
    qsizetype m_skipRemaining = 0; // SkipCounted: body bytes and the NUL still to skip
    QByteArray m_skipLine;         // SkipHeaders: the first bytes of the line being skipped
    qsizetype m_skipLineBytes = 0; // and how long it is so far
    qsizetype m_skipLength = -1;   // the skipped frame's content-length, once a header gave it
    bool m_skipLengthSeen = false; // a content-length header was seen (the first one counts)
    qint64 m_heartBeats = 0;
    QString m_error;
};
