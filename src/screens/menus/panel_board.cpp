#include "screens/menus/panel_board.h"

#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/message_services.h"
#include "ui/obj_msgbox.h"

#include <memory>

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
    showNoticeMessage(text, &white, 0, TIP_PLAIN);
}
