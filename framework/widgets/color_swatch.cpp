/*
 * Shows one colour in a fixed 22×22 framed square and emits clicked when a left-button release
 * lands inside it.
 */
#include "framework/widgets/color_swatch.h"

#include <QMouseEvent>
#include <QPainter>

CColorSwatch::CColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
}

void CColorSwatch::SetColor(COLORREF color) {
    // Only the low three bytes are kept, so GetColor returns exactly the colour that is painted,
    // whatever high bits the caller passed.
    color_ = color & 0xFFFFFF;
    update();
}

void CColorSwatch::paintEvent(QPaintEvent* event) {
    // The base class draws the frame first, and the fill then covers only contentsRect, inside the
    // border.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), QColor(int(GetRValue(color_)), int(GetGValue(color_)),
                                            int(GetBValue(color_))));
}

void CColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the swatch before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
