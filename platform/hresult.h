// COM status codes: signed 32-bit, success and failure told apart by sign only.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using BYTE = std::uint8_t;

// Builds a status from its documented unsigned spelling (0x8000....).
constexpr HRESULT MakeStatus(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002);
inline constexpr HRESULT E_POINTER = MakeStatus(0x80004003);
inline constexpr HRESULT E_FAIL = MakeStatus(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeStatus(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeStatus(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeStatus(0x80040111);

inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = MakeStatus(0x00040103);
inline constexpr HRESULT VFW_S_NO_STOP_TIME = MakeStatus(0x00040270);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = MakeStatus(0x80040209);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = MakeStatus(0x8004022A);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = MakeStatus(0x8004022F);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = MakeStatus(0x80040249);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = MakeStatus(0x80040251);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = MakeStatus(0x8004025F);

// The status's platform name ("E_POINTER"), or its hexadecimal spelling when it has none;
// for messages a person reads.
const char* StatusName(HRESULT hr);
