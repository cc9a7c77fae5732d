// The menus of the bar, numbered from the left as the menu engine returns
// them, and the items of each, numbered from the top as the definition
// lists them (separators count). The definition, the menu code and the
// dispatcher all name menus and items by these.
#pragma once

#include <cstddef>

namespace korvelin {

enum class MenuId { File = 1, Object, Run, Parms, Filter, Setup, Help };
constexpr int MenuCount = 7;
// A menu's place in the menu table.
constexpr std::size_t MenuIndex(MenuId menu) { return static_cast<std::size_t>(menu); }

namespace FileItem {
constexpr int Open = 1, Close = 2, OList = 3, Exit = 5;
}
namespace ObjectItem {
constexpr int ObjectName = 1, Catalog = 2, Filter = 3, SkyNext = 5, Sky = 6, SkyLast = 7;
}
namespace RunItem {
constexpr int ReadTrial = 1, RunOList = 3, RunSlowMode = 4, TestFastMode = 5, RunFastModeA = 6, RunFastModeB = 7,
              ToggleAutoObject = 8, ToggleAutoSky = 9;
}
namespace ParmsItem {
constexpr int HomeFilters = 1, SetInterval = 2, SetFInterval = 3, SetInteg = 4, SetScale = 5;
}
// The Filter menu's items are the wheel positions 1 to 10.
namespace SetupItem {
constexpr int ToggleNightMode = 1, CatalogErrorChecking = 2, SetTimeOptions = 3, UnattendedOList = 4, MountOnIndi = 5;
}
namespace HelpItem {
constexpr int Help = 1, About = 2;
}

}  // namespace korvelin
