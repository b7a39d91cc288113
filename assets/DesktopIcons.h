// The icons of the programs a person starts, for the desktop's menu: one PNG
// per program and size in an icon theme's layout.
#pragma once

#include <string>

// The programs' icon names ("quillo-editor"...), the same names the desktop
// entries give.
inline constexpr const char* kDesktopIconNames[] = {"quillo-editor", "quillo-shelf", "quillo-glance",
                                                    "quillo-develop"};
inline constexpr int kDesktopIconSizes[] = {32, 48, 64, 128, 256};

// Writes <theme>/<n>x<n>/apps/<name>.png for every name and size; the number
// that could not be written.
int WriteDesktopIcons(const std::string& theme);
