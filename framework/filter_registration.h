// Registry entries of a plug-in library: the platform's class registration, the filter
// mapper's list of filters, and the host's list of effects. Control thread; file I/O.
#pragma once

#include "framework/filter_class.h"
#include "platform/media_type.h"
#include "platform/registry.h"

// The filter mapper's category of DirectShow-style filters, under which each filter lists
// its setup data readably: name, merit, pins and their media types.
inline constexpr CLSID CLSID_LegacyAmFilterCategory = MakeGuid("{083863F1-70DE-11D0-BD40-00A0C911CE86}");
// Never inserted by a graph builder on its own.
inline constexpr DWORD kDoNotUseMerit = 0x200000;

HRESULT RegisterWithFilterMapper(const FilterClass& filterClass);
HRESULT UnregisterFromFilterMapper(const FilterClass& filterClass);

// HKEY_CLASSES_ROOT\CLSID\{clsid} named `name`, served in process by `libraryPath`.
HRESULT RegisterClass(const CLSID& clsid, const char* name, const char* libraryPath);
HRESULT UnregisterClass(const CLSID& clsid);

// Deletes `subKey` of `parent` with everything below it, children first.
LONG DeleteKeyTree(HKEY parent, const char* subKey);
// Deletes `subKey` of `parent` when it holds neither a key nor a default value (a list that
// its last entry has left); ERROR_SUCCESS too when it is kept or already gone.
LONG DeleteKeyIfEmpty(HKEY parent, const char* subKey);
