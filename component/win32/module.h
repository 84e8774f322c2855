// This DLL's own module handle and file path.
#pragma once

#include <windows.h>

#include <string>

namespace glyphcoder {

HMODULE ThisModule();
std::wstring ThisModulePath();

}  // namespace glyphcoder
