/*
 * Converts between UTF-8 and UTF-16 in two passes of the system's conversion calls: one measures
 * the result, the next fills a buffer of exactly that size.
 */
#include "platform/win32/text_utf16.h"

#include <windows.h>

std::wstring Utf16FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 measure as 0, which yields the empty result.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

std::string Utf8FromUtf16(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  // The explicit length means the input need not be terminated.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}
