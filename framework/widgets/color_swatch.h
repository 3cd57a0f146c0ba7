// A colour swatch: a small frame filled with one solid colour (black until
// set) that reports clicks. The page properties form and the text tool's
// Enter Text dialog show their background colour in one.
#pragma once

#include <QFrame>

#include "platform/types.h"

class CColorSwatch : public QFrame {
    Q_OBJECT
  public:
    explicit CColorSwatch(QWidget* parent = nullptr);

    // Fills the swatch with `color` (0x00BBGGRR) and repaints it.
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return color_; }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    COLORREF color_ = 0;
};
