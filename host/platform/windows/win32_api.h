#pragma once

// The Windows headers as every file of this folder sees them: the Windows 10
// API set (the mitigation policy, per-monitor DPI and DWM calls need it),
// without the min/max macros that break std::min and std::max.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WINVER
#define WINVER _WIN32_WINNT
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#if _WIN32_WINNT < 0x0A00
#error "host/platform/windows needs the Windows 10 API set (_WIN32_WINNT 0x0A00)"
#endif
