// The Win32 headers, as every Windows source of the platform includes them:
// ANSI names, no min/max macros, and none of the macros that would rename
// or swallow a name of our own in a file that also includes the seam (the
// A/W aliases such as GetModuleFileName, which are also Env's method names,
// GetFreeSpace, LoadString, IID_NULL). Windows sources call the A functions
// by their full names: GetModuleFileNameA, RegOpenKeyExA.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifdef UNICODE
#error "the platform is built with the ANSI (A) calls"
#endif

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <winnetwk.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateFile
#undef DeleteFile
#undef FindFirstFile
#undef FindFirstFileEx
#undef GetComputerName
#undef GetCurrentDirectory
#undef GetDiskFreeSpace
#undef GetDriveType
#undef GetEnvironmentVariable
#undef GetFileAttributes
#undef GetFreeSpace
#undef GetFullPathName
#undef GetModuleFileName
#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef GetShortPathName
#undef GetVolumeInformation
#undef GetWindowsDirectory
#undef LoadString
#undef MoveFile
#undef MoveFileEx
#undef RemoveDirectory
#undef SetCurrentDirectory
#undef SetFileAttributes
#undef WNetAddConnection2
#undef WNetCancelConnection2
#undef WNetGetConnection
#undef WNetOpenEnum
#undef WritePrivateProfileString
#undef IID_NULL
