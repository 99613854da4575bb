// UTF-8 <-> UTF-16 for the system's wide-character calls. Malformed input converts to an
// empty string, which every caller treats as an invalid name.
#pragma once

#include <string>

std::wstring Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const wchar_t* text, std::size_t length);
