/*
 * Paints a fixed set of pictures with QPainter and hands them out as PNG bytes by name. png()
 * finds the drawing function for the name, lets it paint on a blank canvas, then encodes the image
 * and keeps the bytes for the next call. The drawing functions paint back to front, starting with
 * background(), so the order of their calls decides what stays visible. The cache is a static with
 * no lock, so png() expects one caller at a time.
 */
#include "pictures.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace pictures {
namespace {

// The drawings mix these with fixed coordinates (the outline in map(), the rows in hands()), so a
// new size also needs those moved.
constexpr int kWidth = 960;
constexpr int kHeight = 600;

void background(QPainter &p, QColor top, QColor bottom) {
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, kHeight, g);
}

// The shadow goes first, 4 px lower, so only its lower edge shows. Leaves the pen off, which
// barChart(), calendar() and pills() rely on for shapes without outlines.
void card(QPainter &p, QRectF r, QColor colour = Qt::white) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(r.translated(0, 4), 24, 24);
    p.setBrush(colour);
    p.drawRoundedRect(r, 24, 24);
}

void barChart(QPainter &p) { // beds in use per ward
    background(p, QColor(0xE3F2EA), QColor(0xC5E4D2));
    card(p, QRectF(60, 60, kWidth - 120, kHeight - 120));
    const int values[] = {18, 24, 12, 30, 22, 9, 27};
    for (int i = 0; i < 7; ++i) {
        // 12 px per unit: 30 gives 360 px, so that bar's top is at 600 - 110 - 360 = 130. Above 35
        // a bar would rise past the card's top edge at 60.
        const qreal h = values[i] * 12.0;
        p.setBrush(i == 3 ? QColor(0xE5484D) : QColor(0x0B7A43));
        p.drawRoundedRect(QRectF(130 + i * 105, kHeight - 110 - h, 64, h), 10, 10);
    }
    // Drawn last so the line lies along the feet of the bars; card() had switched the pen off.
    p.setPen(QPen(QColor(0x9DB5A8), 4));
    p.drawLine(110, kHeight - 108, kWidth - 110, kHeight - 108);
}

void map(QPainter &p) { // cases by sub-district
    background(p, QColor(0xFFF4E0), QColor(0xFFE0B2));
    QPainterPath land;
    land.moveTo(180, 120);
    land.cubicTo(420, 40, 700, 90, 800, 220);
    land.cubicTo(880, 330, 760, 520, 520, 540);
    land.cubicTo(300, 560, 120, 470, 130, 320);
    land.closeSubpath();
    p.setPen(QPen(QColor(0xB07A2A), 5));
    p.setBrush(QColor(0xFFFFFF));
    p.drawPath(land);
    const QPointF spots[] = {{320, 240}, {470, 330}, {610, 220}, {560, 430}, {360, 420}};
    // Radii, paired with spots by index; both arrays need the same length as the loop.
    const int sizes[] = {46, 70, 30, 54, 24};
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(229, 72, 77, 90));
        p.drawEllipse(spots[i], sizes[i], sizes[i]);
        p.setBrush(QColor(0xE5484D));
        p.drawEllipse(spots[i], 10, 10);
    }
}

void calendar(QPainter &p) { // vaccination days
    background(p, QColor(0xE8F0FE), QColor(0xC9DAF8));
    card(p, QRectF(120, 60, kWidth - 240, kHeight - 120));
    p.setBrush(QColor(0x1A73E8));
    p.drawRoundedRect(QRectF(120, 60, kWidth - 240, 90), 24, 24);
    // Squares off the lower corners of the rounded header, leaving only the top ones round.
    p.drawRect(QRectF(120, 120, kWidth - 240, 30));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 7; ++col) {
            // Marks cells 1, 6, 11, 16, 21 and 26 of the 28.
            const bool marked = (row * 7 + col) % 5 == 1;
            p.setBrush(marked ? QColor(0x34A853) : QColor(0xEEF2F8));
            p.drawRoundedRect(QRectF(160 + col * 92, 180 + row * 85, 70, 62), 12, 12);
        }
}

void statusBoard(QPainter &p) { // emergency room status
    background(p, QColor(0x1F2933), QColor(0x323F4B));
    const QColor colours[] = {QColor(0x34A853), QColor(0xFBBC04), QColor(0xE5484D), QColor(0x34A853)};
    for (int i = 0; i < 4; ++i) {
        // card() changes the brush, so it has to come before the colour of the lamp is set.
        card(p, QRectF(70 + i * 210, 110, 180, 380), QColor(0x3E4C59));
        p.setBrush(colours[i]);
        p.drawEllipse(QPointF(160 + i * 210, 220), 52, 52);
        p.setBrush(QColor(0x52606D));
        for (int line = 0; line < 3; ++line)
            p.drawRoundedRect(QRectF(100 + i * 210, 320 + line * 50, 120 - line * 25, 22), 11, 11);
    }
}

void hands(QPainter &p) { // hand hygiene steps
    background(p, QColor(0xE0F7FA), QColor(0xB2EBF2));
    for (int i = 0; i < 7; ++i) {
        // Four in the first row, three in the second: i = 5 is column 1, row 1, centred at (370,
        // 420).
        const QPointF c(140 + (i % 4) * 230, 180 + (i / 4) * 240);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(c, 90, 90);
        p.setBrush(QColor(0x00838F));
        p.drawRoundedRect(QRectF(c.x() - 34, c.y() - 40, 68, 84), 30, 30);
        for (int f = 0; f < 4; ++f)
            p.drawRoundedRect(QRectF(c.x() - 34 + f * 18, c.y() - 78, 14, 50), 7, 7);
    }
}

void pills(QPainter &p) { // drug shortage
    background(p, QColor(0xF3E8FD), QColor(0xDCC6F5));
    card(p, QRectF(80, 80, kWidth - 160, kHeight - 160));
    for (int i = 0; i < 6; ++i) {
        // translate() and rotate() add up, so without save() and restore() each capsule would be
        // placed relative to the one before.
        p.save();
        p.translate(220 + (i % 3) * 260, 220 + (i / 3) * 180);
        p.rotate(-25 + i * 12);
        p.setBrush(i == 2 ? QColor(0xBDBDBD) : QColor(0x7E57C2));
        p.drawRoundedRect(QRectF(-90, -34, 90, 68), 34, 34);
        p.setBrush(i == 2 ? QColor(0xE0E0E0) : QColor(0xF48FB1));
        p.drawRoundedRect(QRectF(0, -34, 90, 68), 34, 34);
        p.restore();
    }
}

} // namespace

QByteArray png(const QString &name) {
    static const QHash<QString, void (*)(QPainter &)> drawings{
        {QStringLiteral("ward-beds.png"), &barChart},        {QStringLiteral("dengue-map.png"), &map},
        {QStringLiteral("vaccine-schedule.png"), &calendar}, {QStringLiteral("er-status.png"), &statusBoard},
        {QStringLiteral("hand-hygiene.png"), &hands},        {QStringLiteral("drug-shortage.png"), &pills},
    };
    static QHash<QString, QByteArray> cache;
    const auto draw = drawings.value(name);
    // Unknown names leave before the cache is touched, so they can't make it grow.
    if (!draw)
        return {};
    if (const auto hit = cache.constFind(name); hit != cache.cend())
        return *hit;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        draw(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    cache.insert(name, bytes);
    return bytes;
}

} // namespace pictures
