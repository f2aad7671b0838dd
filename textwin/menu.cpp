// Menus: under construction.
#include "textwin/menu.h"

namespace tw {
int kmsel(menu_run&, int) { return mexit_stay; }
int kmesc(menu_run&, int) { return mexit_stay; }
int kmleft(menu_run&, int) { return mexit_stay; }
int kmright(menu_run&, int) { return mexit_stay; }
int kdup(menu_run&, int) { return mexit_stay; }
int kddn(menu_run&, int) { return mexit_stay; }
int kmfirst(menu_run&, int) { return mexit_stay; }
int kmlast(menu_run&, int) { return mexit_stay; }
int kmletter(menu_run&, int) { return mexit_stay; }
} // namespace tw
namespace tw::detail {
std::string menu_current_help() { return {}; }
}
