#pragma once

#include "core/export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// @brief One STOMP 1.2 frame: command, headers in their order (repeats kept) and body bytes.
struct APP_EXPORT StompFrame {
    QByteArray command;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// The first header of that name: a repeated header's first value wins.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    StompFrame &addHeader(const QByteArray &name, const QByteArray &value);

    /// The frame on the wire: header names and values escaped (except in CONNECT and CONNECTED
    /// frames), a blank line, the body and the closing NUL.
    [[nodiscard]] QByteArray serialize() const;
};

/// @brief Turns the bytes of a STOMP connection into frames, whatever their chunking: a frame may
/// arrive in pieces and one chunk may carry several frames and end-of-line heart-beats.
///
/// A frame whose body takes it over the size limit is dropped: its bytes are skipped as they arrive,
/// never kept, and takeDropped() names it, so one oversized message costs neither memory nor the
/// connection. Bad input (an unknown command, a malformed header or escape, a content-length that
/// is not a number, a body not closed by NUL, headers over the size limit, too many headers) is a
/// protocol error: the parser stops and the connection must be closed. Its memory stays bounded by
/// the limits.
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
    /// The frames completed so far, oldest first; the parser forgets them.
    [[nodiscard]] QList<StompFrame> takeFrames();
    /// The frames dropped for their size so far, oldest first; the parser forgets them.
    [[nodiscard]] QList<Dropped> takeDropped();
    /// End-of-line heart-beats seen so far.
    [[nodiscard]] qint64 heartBeats() const { return m_heartBeats; }
    [[nodiscard]] bool hasError() const { return !m_error.isEmpty(); }
    [[nodiscard]] QString error() const { return m_error; }
    /// Bytes kept for a frame that is not complete yet.
    [[nodiscard]] qsizetype pendingBytes() const { return m_buffer.size() - m_pos; }

private:
    enum class State { Command, Headers, Body, SkipCounted, SkipToNul };

    bool fail(const QString &why);
    bool parse();
    /// The next line from m_pos (without its LF or CRLF); false when no full line is buffered.
    bool takeLine(QByteArrayView &line);
    bool addHeaderLine(QByteArrayView line);
    bool startBody();
    void startSkipping(State state, qsizetype knownBytes);
    /// Skips bytes of a dropped frame from @p bytes; answers how many it consumed.
    qsizetype skip(QByteArrayView bytes);
    void compact();

    Limits m_limits;
    QByteArray m_buffer;
    qsizetype m_pos = 0;        // where unparsed bytes start
    qsizetype m_frameStart = 0; // where the current frame started
    qsizetype m_nulScan = 0;    // body bytes already searched for NUL
    State m_state = State::Command;
    StompFrame m_frame;
    qsizetype m_contentLength = -1;
    QList<StompFrame> m_frames;
    QList<Dropped> m_dropped;
    qsizetype m_skipRemaining = 0; // SkipCounted: body bytes and the NUL still to skip
    qint64 m_heartBeats = 0;
    QString m_error;
};
