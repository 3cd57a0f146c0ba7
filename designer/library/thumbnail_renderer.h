// The pictures of the template list: each template opened off-screen by the
// page style that accepts it, on a headless window host of its own, drawn
// as the Designer draws it and cropped to the page.
#pragma once

#include "engine/ui/template_view_ctrl.h"

class CPageStyleManager;

class CDesignerThumbnailRenderer : public ThumbnailRenderer {
  public:
    explicit CDesignerThumbnailRenderer(CPageStyleManager* manager) : manager_(manager) {}
    QImage RenderThumbnail(CXMLTreeNode* root, const std::string& path, QSize size) override;

  private:
    CPageStyleManager* manager_;
};
