#include "designer/library/thumbnail_renderer.h"

#include <algorithm>

#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "platform/dc.h"
#include "platform/headless_host.h"
#include "platform/window.h"

namespace {

// A picture's page has no armed tool, never changes and has no margins.
int NoPendingTool(int* out) {
    if (out)
        *out = 0;
    return -1;
}
void NoChange() {}
BOOL NoMargins(CTemplatePage* page) {
    return page ? TRUE : FALSE;
}

// The page is drawn this many times larger than the picture and then made
// smaller, so that thin lines and small text stay legible.
constexpr int kOversample = 3;

}  // namespace

QImage CDesignerThumbnailRenderer::RenderThumbnail(CXMLTreeNode* root, const std::string&,
                                                   QSize size) {
    if (!manager_ || !root || size.isEmpty())
        return QImage();
    const int w = std::min(size.width() * kOversample, 1024);
    const int h = std::min(size.height() * kOversample, 1024);
    // A host of its own for each picture: nothing of it outlives the drawing.
    platform::HeadlessHost host(w, h);
    platform::Window view;
    if (!view.Create("thumbnail", platform::WS_CHILD | platform::WS_VISIBLE,
                     platform::Rect(0, 0, w, h), host.root())) {
        return QImage();
    }
    CTemplatePage* page =
        manager_->CreatePageForTemplate(root, NoPendingTool, NoChange, NoMargins, &view);
    if (!page)
        return QImage();
    page->FitToParent(-1, -1);
    host.Idle();
    platform::Rect r;
    page->GetClientRect(&r);
    page->MapWindowPoints(host.root(), &r);
    const platform::Bitmap& shot = host.Render();
    QImage image;
    QRect crop = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)
                     .intersected(QRect(0, 0, shot.Width(), shot.Height()));
    if (!crop.isEmpty()) {
        QImage whole(shot.Data(), shot.Width(), shot.Height(), shot.Stride(),
                     shot.HasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image = whole.copy(crop).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    manager_->DestroyPageObject(page);
    view.DestroyWindow();
    return image;
}
