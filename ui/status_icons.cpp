/*
 * Paints the tray padlock with QPainter into transparent pixmaps of four sizes and collects them
 * in one QIcon. coloursOf gives the body and edge colours of a state, drawPadlock draws in a
 * 32-unit square, and statusIcon scales that square to each size.
 */
#include "ui/status_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zorva::ui {

namespace {

struct Colours {
    QColor body;
    QColor edge;
};

Colours coloursOf(TrayState state) {
    switch (state) {
    case TrayState::Working:
        return {QColor(0x2e, 0xa0, 0x4a), QColor(0x1b, 0x6b, 0x2f)};
    case TrayState::NotWorking:
        return {QColor(0x8c, 0x92, 0x9a), QColor(0x5c, 0x62, 0x6a)};
    case TrayState::CardFailed:
        break;
    }
    // CardFailed breaks out to here, as does any value the switch does not list, so anything
    // unknown is red.
    return {QColor(0xd9, 0x2b, 0x2b), QColor(0x8e, 0x12, 0x12)};
}

// On a 32-unit square, scaled to the pixmap.
void drawPadlock(QPainter& p, TrayState state) {
    const Colours c = coloursOf(state);
    // The shackle, thick enough to stay two pixels wide at 16.
    QPainterPath shackle;
    shackle.moveTo(9.5, 15);
    shackle.lineTo(9.5, 10.5);
    // Sweeping -180 degrees from the left edge goes over the top, an arch from x 9.5 to 22.5 whose
    // legs end at y 15, under the body's top at 13.
    shackle.arcTo(QRectF(9.5, 3.5, 13, 13), 180, -180);
    shackle.lineTo(22.5, 15);
    p.setBrush(Qt::NoBrush);
    // At 16 pixels the scale is 0.5, so 4.5 units draw 2.25 pixels.
    p.setPen(QPen(c.edge, 4.5, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    p.setPen(QPen(c.edge, 2));
    p.setBrush(c.body);
    p.drawRoundedRect(QRectF(4, 13, 24, 17), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The exclamation mark replaces the keyhole, and the early return keeps the keyhole from being
    // drawn over it.
    if (state == TrayState::CardFailed) {
        p.drawRoundedRect(QRectF(14, 15.5, 4, 8), 1.5, 1.5);
        p.drawEllipse(QRectF(13.75, 24.5, 4.5, 4));
        return;
    }
    p.drawEllipse(QRectF(12.5, 17, 7, 7));
    p.drawRect(QRectF(14.5, 22, 3, 5));
}

} // namespace

QIcon statusIcon(TrayState state) {
    QIcon icon;
    for (int size : {16, 22, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At 22 pixels each unit is 22 / 32 = 0.6875 pixels.
        p.scale(size / 32.0, size / 32.0);
        drawPadlock(p, state);
        // Painting ends before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace zorva::ui
