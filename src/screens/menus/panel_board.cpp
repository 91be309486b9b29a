#include "screens/menus/panel_board.h"

#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "graphics/surface_factory.h"
#include "platform/sdl_platform.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_msgbox.h"

#include <algorithm>
#include <memory>

namespace {

// The size and the wrap of a plain box's text; the screen's margins that a
// panel's notice keeps clear: a pixel at the sides, where the panels stand
// flush with the screen's edge and a notice as wide as its panel stays
// within it, more above and below.
constexpr int32_t kNoticeTextSize = 20, kNoticeWrap = 600;
constexpr int32_t kSideMargin = 1, kEndMargin = 10;
// Above a panel's rows, where a result too tall for the room below them
// starts.
constexpr int32_t kRowsGap = 4;

} // namespace

std::string panelPicture(const char* relative)
{
    return std::string("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/") + relative;
}

CGraphInterface* boardWithLogo(const char* board, const char* logo)
{
    CGraphInterface* surface = loadImageSurface(panelPicture(board).c_str());
    if (!surface)
        return nullptr;
    if (std::unique_ptr<CGraphInterface> title{loadImageSurface(panelPicture(logo).c_str())})
        title->blitTo(surface, (surface->width - title->width) / 2, 0);
    return surface;
}

const char* darkSideBoard()
{
    return fileExistsNow(panelPicture(kDarkSideBoard).c_str()) ? kDarkSideBoard : kPaleSideBoard;
}

int32_t runPanelLoop(ZYR_Object* panel, const int32_t& result)
{
    const uint32_t id = panel->getId();
    if (!panel->getParent())
        panel->set_focus(true);
    if (!is_object_alive(id))
        return -2;
    panel->run_modal_loop();
    return is_object_alive(id) ? result : -2;
}

void panelNotice(const char* text)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    showNoticeMessage(text, &white, 0, TIP_PLAIN, 0, MessageGround::Dense);
}

ZYR_RECT panelNoticePlace(const char* text, const ZYR_RECT& freeArea, int32_t rowsTop)
{
    // As a plain box sizes itself by its text: 5 pixels of ground beside
    // the lines, 3 above and below them.
    const ZYR_RECT laid = layoutRichText(text ? text : "", kNoticeTextSize, kNoticeWrap);
    const int32_t w = std::min(laid.w + 10, kLogicalScreenWidth - 2 * kSideMargin);
    const int32_t h = std::min(laid.h + 6, kLogicalScreenHeight - 2 * kEndMargin);
    const int32_t x = freeArea.x + (freeArea.w - w) / 2;
    const int32_t y = h <= freeArea.h ? freeArea.y + (freeArea.h - h) / 2 : rowsTop - kRowsGap;
    return ZYR_RECT{std::clamp(x, kSideMargin, kLogicalScreenWidth - kSideMargin - w),
                    std::clamp(y, kEndMargin, kLogicalScreenHeight - kEndMargin - h), w, h};
}

void panelNotice(const char* text, const ZYR_RECT& freeArea, int32_t rowsTop)
{
    const ZYR_COLOR white(255, 255, 255, 255);
    const ZYR_RECT place = panelNoticePlace(text, freeArea, rowsTop);
    showNoticeMessage(text, &white, 0, TIP_PLAIN, 0, MessageGround::Dense, &place);
}

CObjBoardPanel::CObjBoardPanel(ZYR_Object* parent) : ZYR_Object(KIND_DIALOG, parent)
{
    if (!parent)
        put_obj_to_layer(LAYER_PANELS);
}

void CObjBoardPanel::draw()
{
    if (surface_ && ScreenSurface)
        surface_->blitTo(ScreenSurface, getX(), getY());
    ZYR_Object::draw();
}

void CObjBoardPanel::placeOnBoard(int32_t width, const char* board, const char* logo)
{
    set_size(width, 480);
    set_position(0, 0);
    delete surface_;
    surface_ = nullptr;
    if (!getParent()) {
        set_position((640 - width) / 2, 0);
        surface_ = boardWithLogo(board, logo);
    }
}

void CObjBoardPanel::placeInSideColumn(const char* board, const char* logo)
{
    placeOnBoard(460, board, logo);
}

int32_t CObjBoardPanel::escapeOrChildren(int32_t type, int32_t code, void* data)
{
    const int32_t key = pressedKey(type, code, data);
    if (key < 0)
        return -1;
    if (key == KEYSYM_ESCAPE) {
        result = -1;
        end_modal_loop();
        return 1;
    }
    return send_message_to_children(type, code, data);
}
