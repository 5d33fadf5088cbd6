#pragma once
// The Windows-style types that the calls of more than one platform layer take.
#include <cstdint>

using DWORD = uint32_t;
using UINT = unsigned int;
using BOOL = int;
using SHORT = int16_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using LONG = int32_t;
using LONGLONG = int64_t;

// A window of the window layer (platform/window); other layers only pass it on.
struct WindowHandle;
using HWND = WindowHandle*;
